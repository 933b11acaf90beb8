// Option switches: every option word and element count of the control file
// becomes a logical switch once, at start-up. Everything after start-up tests
// the switches; only the few words listed in option_switches.cpp are compared
// where they are used.
//
// A word is an 8-character field as read: it matches a fixed word only when
// all eight characters agree, so "      ON" (six blanks and ON) matches while
// "ON" written left-justified, shifted by one column or in lower case does not.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/core/text.h"

namespace zv {

struct Model;

// The fixed words of the option vocabulary.
inline constexpr std::string_view WORD_ON = "      ON";
inline constexpr std::string_view WORD_OFF = "     OFF";
inline constexpr std::string_view WORD_DOWN = "    DOWN";
inline constexpr std::string_view WORD_II = "      II";
inline constexpr std::string_view WORD_III = "     III";
inline constexpr std::string_view WORD_IV = "      IV";
inline constexpr std::string_view WORD_SPECIFY = " SPECIFY";
inline constexpr std::string_view WORD_DENSITY = " DENSITY";
inline constexpr std::string_view WORD_IMPLICIT = "     IMP";
inline constexpr std::string_view WORD_UPWIND = "  UPWIND";
inline constexpr std::string_view WORD_ULTIMATE = "ULTIMATE";
inline constexpr std::string_view WORD_TERM = "    TERM";
inline constexpr std::string_view WORD_MANNING = "    MANN";
inline constexpr std::string_view WORD_ASCII = "   ASCII";
inline constexpr std::string_view WORD_BINARY = "  BINARY";
inline constexpr std::string_view WORD_DETAIL = "  DETAIL";
inline constexpr std::string_view WORD_FRESH = "   FRESH";
inline constexpr std::string_view WORD_SALT = "    SALT";

// The derived constituent whose word switches the inorganic-carbon kinetics
// and the pH and carbonate species of a waterbody: pH.
inline constexpr std::int32_t DERIVED_PH = 20;

// True when the word is exactly the fixed word in all 8 characters.
inline bool word_is(const Text<8>& word, std::string_view fixed) { return word == fixed; }

// Constituent c is active: its switch word (R117) is "      ON". An index
// outside the constituent table is not active.
bool constituent_active(const Model& m, std::int32_t c);

// The season switch of the heat pass for a model day: after day 300 or
// before day 40.
bool season_flag_for_day(double day);

// Forms every option switch, in the order in which later switches may use
// earlier ones: the count flags, the word switches, then the switches derived
// from other values. Runs once, after the zeroing and defaults and before the
// branch connections; the internal-weir cells of the branch-connection set-up
// follow it when WEIRS_ON.
void form_option_switches(Model& m);

}  // namespace zv
