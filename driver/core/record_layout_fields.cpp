// Conversions of single fields between text and values, as gfortran performs
// them: decimal digits come from the exact binary value, rounded to nearest
// with ties to even; input is correctly rounded.
#include <charconv>
#include <cmath>
#include <cstring>

#include "driver/core/record_layout.h"

namespace zv::io::detail {

namespace {

// Enough for F0.d of the largest double with the largest d a layout allows.
constexpr std::size_t kDigitBuffer = 512;

// w must not be negative, because the cast would turn it into a huge count. A width of 0 appends
// nothing, which is why put_fixed passes 1 instead in that case.
void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

// Text wider than the field is never cut: the whole field becomes asterisks. With w of 0 or less
// the text goes out unpadded, which gives I0 its minimal width.
void put_right(std::string& out, std::string_view text, int w) {
    if (w > 0) {
        const auto width = static_cast<std::size_t>(w);
        if (text.size() > width) return put_stars(out, w);
        out.append(width - text.size(), ' ');
    }
    out.append(text);
}

// NaN and Infinity as gfortran spells them: "Infinity" where the width
// allows, else "Inf"; a minus sign for negative infinity; "NaN" unsigned.
void put_nonfinite(std::string& out, double x, int w) {
    std::string_view text;
    if (std::isnan(x)) {
        text = "NaN";
    } else if (std::signbit(x)) {
        // The limits 9 and 8 are the lengths of "-Infinity" and "Infinity". A width of 0 falls
        // below both, so it gets the short form; a width too small even for that ends as asterisks
        // in put_right.
        text = w < 9 ? "-Inf" : "-Infinity";
    } else {
        text = w < 8 ? "Inf" : "Infinity";
    }
    put_right(out, text, w);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The field without its blanks (blanks are not significant in numbers).
std::string_view squeeze(std::string_view field, char* buf, std::size_t cap, bool& overflow) {
    std::size_t n = 0;
    overflow = false;
    for (char c : field) {
        if (is_blank(c)) continue;
        // Tested only after blanks are skipped, so a long field passes as long as its non-blank
        // characters fit in cap. The view returned points into buf, which must outlive it.
        if (n == cap) {
            overflow = true;
            break;
        }
        buf[n++] = c;
    }
    return {buf, n};
}

}  // namespace

void put_integer(std::string& out, std::int32_t v, int w) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no test.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    put_right(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), w);
}

// Builds the field from the digits of |x| and adds the sign itself. For 0.5 as F5.2 the digits are
// "0.50": needed is 3 (point and two decimals), the optional zero makes the length 4, and one
// blank leads, giving " 0.50". As F3.2 there is no room for the zero and the field is ".50".
void put_fixed(std::string& out, double x, int w, int d) {
    if (d < 0) return put_stars(out, w == 0 ? 1 : w);
    if (!std::isfinite(x)) return put_nonfinite(out, x, w);
    char buf[kDigitBuffer];
    // With a given precision to_chars rounds the exact binary value, ties to even: 0.125 with d =
    // 2 gives "0.12", and 2.5 with d = 0 gives "2".
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, d);
    if (r.ec != std::errc()) return put_stars(out, w == 0 ? 1 : w);
    std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
    // With d = 0 to_chars writes no point, so find returns npos and substr takes the whole text.
    // The point is still counted in needed and appended below, so 3 as F3.0 comes out as " 3.".
    std::string_view whole = digits.substr(0, digits.find('.'));
    std::string_view decimals = d > 0 ? digits.substr(whole.size() + 1) : std::string_view();
    // Taken from x rather than from the rounded digits, so -0.001 as F5.2 keeps its sign and is
    // written "-0.00".
    const bool negative = std::signbit(x);
    // A lone zero before the point is written only where the width leaves
    // room for it, and never under F0.d; with no decimals it always stays.
    const bool optional_zero = whole == "0" && d > 0;
    const std::size_t needed =
        (negative ? 1 : 0) + (optional_zero ? 0 : whole.size()) + 1 + decimals.size();
    if (w > 0 && needed > static_cast<std::size_t>(w)) return put_stars(out, w);
    const bool with_zero = optional_zero && w > 0 && needed < static_cast<std::size_t>(w);
    const std::size_t length = needed + (with_zero ? 1 : 0);
    if (w > 0) out.append(static_cast<std::size_t>(w) - length, ' ');
    if (negative) out.push_back('-');
    if (!optional_zero || with_zero) out.append(whole);
    out.push_back('.');
    out.append(decimals);
}

// Scientific text has one digit before the point and this form has none, so d - 1 decimals are
// asked for to get d digits, and the exponent goes up by one. For 1234 as E11.4 the text is
// "1.234e+03"; the exponent becomes 4, needed is 9, and the field is " 0.1234E+04".
void put_exponent(std::string& out, double x, int w, int d) {
    if (d < 1) return put_stars(out, w);
    if (!std::isfinite(x)) return put_nonfinite(out, x, w);
    char buf[kDigitBuffer];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, d - 1);
    if (r.ec != std::errc()) return put_stars(out, w);
    // "d.ddde+XX": the digits, then the exponent of the form 0.ddd.
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars accepts a leading minus but not a plus, so only a plus is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // Zero has no leading digit to shift, so its exponent stays 0 and it ends in "E+00".
    if (x != 0) exponent += 1;
    const bool negative = std::signbit(x);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude > 999) return put_stars(out, w);
    // Sign, point, d digits and four exponent characters. Both exponent forms below take exactly
    // four, so this count holds whichever is chosen.
    const std::size_t needed = (negative ? 1 : 0) + 1 + static_cast<std::size_t>(d) + 4;
    if (needed > static_cast<std::size_t>(w)) return put_stars(out, w);
    const bool with_zero = needed < static_cast<std::size_t>(w);
    out.append(static_cast<std::size_t>(w) - needed - (with_zero ? 1 : 0), ' ');
    if (negative) out.push_back('-');
    if (with_zero) out.push_back('0');
    out.push_back('.');
    out.push_back(text[0]);
    // Position 2 is past the first digit and the point. With d = 1 the text has no point and
    // position 2 would already lie in the exponent, hence the test.
    if (d > 1) out.append(text.substr(2, static_cast<std::size_t>(d - 1)));
    // Two exponent digits after the letter E; three digits replace the letter.
    char exp_text[5];
    if (magnitude <= 99) {
        exp_text[0] = 'E';
        exp_text[1] = exponent < 0 ? '-' : '+';
        exp_text[2] = static_cast<char>('0' + magnitude / 10);
        exp_text[3] = static_cast<char>('0' + magnitude % 10);
    } else {
        exp_text[0] = exponent < 0 ? '-' : '+';
        exp_text[1] = static_cast<char>('0' + magnitude / 100);
        exp_text[2] = static_cast<char>('0' + magnitude / 10 % 10);
        exp_text[3] = static_cast<char>('0' + magnitude % 10);
    }
    out.append(exp_text, 4);
}

void put_general(std::string& out, double x, int w, int d) {
    if (d < 1) return put_stars(out, w);
    if (!std::isfinite(x)) return put_nonfinite(out, x, w);
    // Fixed form with d significant digits in w - 4 columns and four blanks,
    // when the value rounded to d digits lies in [0.1, 10^d); zero counts as
    // a fixed value with d - 1 decimals.
    int decimals = d - 1;
    if (x != 0) {
        char buf[kDigitBuffer];
        // The choice must rest on the rounded digits, not on x: 9999.6 with d = 4 rounds to
        // "1.000e+04", so k is 5 and the exponent form is used, although x itself is below 10^4.
        const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x),
                                     std::chars_format::scientific, d - 1);
        if (r.ec != std::errc()) return put_stars(out, w);
        const char* e =
            static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(r.ptr - buf)));
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
        const int k = exponent + 1;  // digits before the point
        if (k < 0 || k > d) return put_exponent(out, x, w, d);
        decimals = d - k;
    }
    // Without this test w = 4 would hand put_fixed a width of 0, which it takes as minimal width,
    // and the field would no longer be w columns wide.
    if (w <= 4) return put_stars(out, w);
    const std::size_t start = out.size();
    put_fixed(out, x, w - 4, decimals);
    // put_fixed marks a value that does not fit with w - 4 asterisks. They are taken back so that
    // the whole field of w columns is starred, without trailing blanks.
    if (out[start] == '*') {
        out.resize(start);
        return put_stars(out, w);
    }
    out.append(4, ' ');
}

// A wide field is padded on the left and a narrow one keeps the leftmost characters: "ABC" gives "
// ABC" under A5 and "AB" under A2.
void put_text(std::string& out, std::string_view text, int w) {
    if (w < 0) {
        out.append(text);
        return;
    }
    const auto width = static_cast<std::size_t>(w);
    if (width > text.size()) {
        out.append(width - text.size(), ' ');
        out.append(text);
    } else {
        out.append(text.substr(0, width));
    }
}

void put_logical(std::string& out, bool v, int w) {
    if (w > 1) out.append(static_cast<std::size_t>(w - 1), ' ');
    out.push_back(v ? 'T' : 'F');
}

// Blanks may stand anywhere, even after the sign, so "1 2" reads as 12 and "- 5" as -5. v is set
// only when the result is Ok.
FieldStatus get_integer(std::string_view field, std::int32_t& v) {
    std::size_t i = 0;
    const std::size_t n = field.size();
    auto skip = [&] {
        while (i < n && is_blank(field[i])) ++i;
    };
    skip();
    if (i == n) {
        v = 0;
        return FieldStatus::Ok;
    }
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') {
        negative = field[i] == '-';
        ++i;
        skip();
    }
    std::int64_t value = 0;
    int digits = 0;
    bool too_big = false;
    for (; i < n; ++i) {
        const char c = field[i];
        if (is_blank(c)) continue;
        if (!is_digit(c)) return FieldStatus::Bad;
        ++digits;
        // Accumulation stops once the value is past the limit, so value cannot overflow, but the
        // scan goes on: a stray letter further along still makes the field Bad rather than
        // OutOfRange.
        if (!too_big) {
            value = value * 10 + (c - '0');
            if (value > 2147483648LL) too_big = true;
        }
    }
    // Reached by a field holding only a sign; an all-blank one has already returned zero.
    if (digits == 0) return FieldStatus::Bad;
    // The scan lets 2147483648 through because its negative is a valid 32-bit value; without a
    // minus sign it is refused here.
    if (too_big || (!negative && value > 2147483647LL)) return FieldStatus::OutOfRange;
    v = static_cast<std::int32_t>(negative ? -value : value);
    return FieldStatus::Ok;
}

// Rewrites the field as digits without a point plus a decimal exponent, then lets from_chars round
// once. "12.5" becomes "125e-1"; "1250" with two implied decimals becomes "1250e-2", also 12.5. v
// is set only when the result is Ok.
FieldStatus get_real(std::string_view field, int implied_decimals, double& v) {
    char squeezed[kDigitBuffer];
    bool overflow = false;
    const std::string_view s = squeeze(field, squeezed, sizeof squeezed, overflow);
    if (overflow) return FieldStatus::Bad;
    if (s.empty()) {
        v = 0.0;
        return FieldStatus::Ok;
    }
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    if (i < n && (upper(s[i]) == 'I' || upper(s[i]) == 'N')) {
        // Infinity and NaN as gfortran reads them.
        char word[16];
        const std::size_t len = n - i;
        if (len >= sizeof word) return FieldStatus::Bad;
        for (std::size_t k = 0; k < len; ++k) word[k] = upper(s[i + k]);
        const std::string_view w(word, len);
        // Infinity and NaN count as Ok here; refusing them is left to the caller, as the free-form
        // reader does with kFiniteNumber.
        if (w == "INF" || w == "INFINITY") {
            v = negative ? -HUGE_VAL : HUGE_VAL;
            return FieldStatus::Ok;
        }
        if (w == "NAN" || (w.size() > 4 && w.substr(0, 4) == "NAN(" && w.back() == ')')) {
            v = std::nan("");
            return FieldStatus::Ok;
        }
        return FieldStatus::Bad;
    }
    // Mantissa digits (leading zeros dropped), then the decimal exponent.
    char number[kDigitBuffer + 16];
    std::size_t len = 0;
    if (negative) number[len++] = '-';
    const std::size_t first_digit = len;
    int digits = 0;
    long after_point = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            ++digits;
            if (point) ++after_point;
            // A zero is stored only after a non-zero digit, yet zeros behind the point are still
            // counted in after_point: "0.05" stores "5" with two places, giving 5e-2.
            if (c != '0' || len > first_digit) number[len++] = c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return FieldStatus::Bad;
    long exponent = 0;
    if (i < n) {
        const char c = upper(s[i]);
        // The exponent letter may be missing if a sign stands in its place, so "1.5-3" reads as
        // 1.5E-3.
        if (c == 'E' || c == 'D' || c == 'Q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return FieldStatus::Bad;
        }
        bool exp_negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        if (i == n) return FieldStatus::Bad;
        for (; i < n; ++i) {
            if (!is_digit(s[i])) return FieldStatus::Bad;
            // The cap keeps the exponent below 1000000, so it neither overflows nor outgrows the
            // 16 spare characters of number. Later digits are still checked for validity.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (exp_negative) exponent = -exponent;
    }
    const std::size_t significant = len - first_digit;
    // With all zeros dropped there is no mantissa left for from_chars to read. Zero is returned
    // directly, keeping its sign and ignoring any exponent.
    if (significant == 0) {
        v = negative ? -0.0 : 0.0;
        return FieldStatus::Ok;
    }
    // Implied decimals apply whenever the point is absent, even if an exponent is written: "125E1"
    // with two of them is 125e-1, or 12.5.
    exponent -= point ? after_point : implied_decimals;
    number[len++] = 'e';
    const auto r = std::to_chars(number + len, number + sizeof number, exponent);
    const char* end = r.ptr;
    double value = 0;
    const auto p = std::from_chars(number, end, value);
    if (p.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity or zero, as strtod gives.
        const bool huge = static_cast<long>(significant) + exponent > 0;
        value = huge ? HUGE_VAL : 0.0;
        if (negative) value = -value;
    } else if (p.ec != std::errc() || p.ptr != end) {
        return FieldStatus::Bad;
    }
    v = value;
    return FieldStatus::Ok;
}

// Only the first letter after an optional point decides, so "T", "true" and ".TRUE." are all true.
// An all-blank field is false, and a lone point is Bad.
FieldStatus get_logical(std::string_view field, bool& v) {
    std::size_t i = 0;
    while (i < field.size() && is_blank(field[i])) ++i;
    if (i == field.size()) {
        v = false;
        return FieldStatus::Ok;
    }
    if (field[i] == '.') ++i;
    if (i < field.size()) {
        const char c = upper(field[i]);
        if (c == 'T' || c == 'F') {
            v = c == 'T';
            return FieldStatus::Ok;
        }
    }
    return FieldStatus::Bad;
}

// Takes the shortest round-trip digits from to_chars and lays them out again, so both forms carry
// the same digits and have at least one on each side of the point. No terminating null is written;
// callers must use the returned length.
std::size_t free_real_text(double x, char* buf) {
    auto copy = [&](std::string_view s) {
        std::memcpy(buf, s.data(), s.size());
        return s.size();
    };
    if (std::isnan(x)) return copy("NaN");
    if (std::isinf(x)) return copy(x < 0 ? "-Infinity" : "Infinity");
    if (x == 0) return copy(std::signbit(x) ? "-0.0" : "0.0");
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
    const std::string_view text(sci, static_cast<std::size_t>(r.ptr - sci));
    // Shortest digits and the exponent of the first digit.
    char digits[20];
    std::size_t nd = 0;
    std::size_t i = text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    // Stops with i on the 'e', from which the exponent is read next. At most 17 digits are
    // collected, so digits has room.
    for (; text[i] != 'e'; ++i)
        if (text[i] != '.') digits[nd++] = text[i];
    int exponent = 0;
    std::from_chars(text.data() + i + (text[i + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    std::size_t n = 0;
    if (negative) buf[n++] = '-';
    if (exponent >= -4 && exponent <= 14) {
        // Fixed point: at most 15 digits before the point, at most three
        // zeros after it before the first digit.
        if (exponent >= 0) {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            // Places beyond the stored digits are filled with zeros: 1500 has digits "15" and
            // exponent 3, so four places give "1500", then ".0".
            for (std::size_t k = 0; k < whole; ++k) buf[n++] = k < nd ? digits[k] : '0';
            buf[n++] = '.';
            if (nd > whole) {
                for (std::size_t k = whole; k < nd; ++k) buf[n++] = digits[k];
            } else {
                buf[n++] = '0';
            }
        } else {
            buf[n++] = '0';
            buf[n++] = '.';
            // Writes one zero fewer than the size of the exponent: 0.001234 has exponent -3, so
            // two zeros precede "1234".
            for (int k = -1; k > exponent; --k) buf[n++] = '0';
            for (std::size_t k = 0; k < nd; ++k) buf[n++] = digits[k];
        }
        return n;
    }
    buf[n++] = digits[0];
    buf[n++] = '.';
    if (nd > 1) {
        for (std::size_t k = 1; k < nd; ++k) buf[n++] = digits[k];
    } else {
        buf[n++] = '0';
    }
    buf[n++] = 'E';
    buf[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // Three digits are written even for small exponents, as in "1.0E-005". The longest text is
    // then a sign, 17 digits, a point and five exponent characters: 24 in all, within the 32 the
    // caller provides.
    buf[n++] = static_cast<char>('0' + magnitude / 100);
    buf[n++] = static_cast<char>('0' + magnitude / 10 % 10);
    buf[n++] = static_cast<char>('0' + magnitude % 10);
    return n;
}

}  // namespace zv::io::detail
