// Picture-like bodies for the stream tests: FF D8 FF <fourth>, then bytes that
// never hold FF (so no end marker inside), then FF D9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexlo::test {

inline std::vector<uint8_t> PictureBytes(size_t size, uint8_t seed, uint8_t fourth = 0xDB)
{
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((seed + i * 7) % 0xFE);
    b[0] = 0xFF;
    b[1] = 0xD8;
    b[2] = 0xFF;
    b[3] = fourth;
    b[size - 2] = 0xFF;
    b[size - 1] = 0xD9;
    return b;
}

} // namespace vexlo::test
