// Message texts built from pieces: texts and integers, appended in order.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/core/fatal.h"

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

// A fatal message built piece by piece with <<; stop() ends the run with it.
class Message {
public:
    Message& operator<<(std::string_view t) {
        s_ += t;
        return *this;
    }
    Message& operator<<(std::int32_t n) {
        s_ += std::to_string(n);
        return *this;
    }
    Message& operator<<(double x) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, x);
        s_.append(buf, r.ptr);
        return *this;
    }
    const std::string& text() const { return s_; }
    [[noreturn]] void stop() const { fatal(s_); }

private:
    std::string s_;
};

// The head of a message about one element of a control record.
inline Message control_item(std::string_view record, std::string_view what, std::int32_t n) {
    Message msg;
    msg << "control file zv_con.npt, " << record << ", " << what << " " << n << ": ";
    return msg;
}

}  // namespace zv
