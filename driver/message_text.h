// Message texts built from pieces: texts and integers, appended in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

namespace message_detail {
inline void append(std::string& s, std::string_view v) { s += v; }
inline void append(std::string& s, std::int32_t v) { s += std::to_string(v); }
}  // namespace message_detail

template <class... P>
std::string cat(const P&... p) {
    std::string s;
    (message_detail::append(s, p), ...);
    return s;
}

}  // namespace zv
