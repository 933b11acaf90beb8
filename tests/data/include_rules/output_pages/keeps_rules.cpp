// Fixture of the include-rule check: every include here keeps the rules.
#include "output_pages/console_line.h"

#include <string>

#include "driver/core/console.h"
#include "driver/state/model.h"
#include "kinetics/oxygen.h"
