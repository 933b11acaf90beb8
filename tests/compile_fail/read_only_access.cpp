// Read-only access to the model that must stay read-only. Built with no case
// selected, every read below compiles; each ZV_CASE_* adds one write through
// read-only access, and the build of that case must fail (the element types
// behind these are checked in tests/test_array.cpp). The cases differ
// from the control by that one statement only, so a failing case fails for
// its write and for nothing else.
#include "driver/core/array.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"

namespace zv {

double read_only_access(const Model& m, const Grid& g, View<const double, 2> v) {
    // Reads through every kind of read-only access.
    const View<const double, 2> u = m.hyd.U;
    const View<const double, 2> conc = m.con.CONC.slice(1);
    const View<const double, 1> z = m.hyd.Z;
    double sum = u(1, 1) + conc(1, 1) + z.section(1, 1)(1) + v.slice(1)(1);
    sum += m.hyd.U(1, 1) + g.SEG_LENGTH(1) + *g.SEG_LENGTH.data() + *m.hyd.W.begin();
    // Values for a write.
    const io::Item item = io::cref(g.SEG_LENGTH);
    sum += static_cast<double>(item.count + io::cref(m.hyd.U(1, 1)).count);

#if defined(ZV_CASE_CONST_MODEL_VIEW)
    m.hyd.U(1, 1) = 0.0;
#elif defined(ZV_CASE_CONST_MODEL_ARRAY)
    m.con.CONC(1, 1, 1) = 0.0;
#elif defined(ZV_CASE_CONST_MODEL_FILL)
    m.hyd.Z.fill(0.0);
#elif defined(ZV_CASE_CONST_GRID)
    g.SEG_LENGTH(1) = 0.0;
#elif defined(ZV_CASE_CONST_ELEMENTS)
    v(1, 1) = 0.0;
#elif defined(ZV_CASE_CONST_ELEMENTS_TO_WRITABLE)
    View<double, 2> w = v;
    w(1, 1) = 0.0;
#elif defined(ZV_CASE_COPY_OUT_OF_CONST_MODEL)
    View<double, 2> w = m.hyd.U;
    w(1, 1) = 0.0;
#elif defined(ZV_CASE_ASSIGN_OUT_OF_CONST_MODEL)
    View<double, 2> w;
    w = m.hyd.U;
    w(1, 1) = 0.0;
#elif defined(ZV_CASE_READ_INTO_CONST)
    const io::Item into = io::ref(g.SEG_LENGTH(1));
    sum += static_cast<double>(into.count);
#endif
    return sum;
}

}  // namespace zv
