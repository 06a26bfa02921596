// Bytes as the tests compare them: two upper-case hex digits per byte,
// separated by blanks ("06 A5 00 3C").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo::test {

inline std::string Hex(const uint8_t *bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

inline std::string Hex(std::string_view bytes)
{
    return Hex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

} // namespace vexlo::test
