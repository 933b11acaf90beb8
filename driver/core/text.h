// Fixed-length, blank-padded text fields (option words, names, file names).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

template <std::size_t N>
struct Text {
    std::array<char, N> c;

    Text() { c.fill(' '); }
    Text(std::string_view s) { assign(s); }  // NOLINT: implicit from literals is the point

    // Left-justified copy, blank padded or cut to N characters.
    void assign(std::string_view s) {
        c.fill(' ');
        std::copy_n(s.begin(), std::min(s.size(), N), c.begin());
    }
    static constexpr std::size_t size() { return N; }
    char* data() { return c.data(); }
    const char* data() const { return c.data(); }
    std::string_view view() const { return {c.data(), N}; }
    std::string str() const { return std::string(c.data(), N); }
    // The text without its trailing blanks.
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && c[n - 1] == ' ') --n;
        return {c.data(), n};
    }
    bool blank() const { return trimmed().empty(); }
    char& operator[](std::size_t i) { return c[i]; }
    char operator[](std::size_t i) const { return c[i]; }

    // Compared in all N characters against a text padded with blanks.
    friend bool operator==(const Text& a, std::string_view b) {
        if (b.size() > N) return false;
        for (std::size_t i = 0; i < N; ++i) {
            const char bc = i < b.size() ? b[i] : ' ';
            if (a.c[i] != bc) return false;
        }
        return true;
    }
    friend bool operator==(const Text& a, const Text& b) { return a.c == b.c; }
};

}  // namespace zv
