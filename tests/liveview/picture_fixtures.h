// Test pictures for the live view: bottom-up 3-byte pictures whose halves can
// be told apart after a lossy round trip, and their JPEG form.
#pragma once

#include "liveview/jpeg_codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexlo::test {

// Bottom-up blue-green-red rows: the upper half (as seen) bright, the lower half
// dark, so row order survives JPEG coding.
inline std::vector<uint8_t> BrightTopPicture(int width, int height)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) { // y counted from the bottom
        const uint8_t v = y >= height / 2 ? 230 : 20;
        std::fill_n(p.begin() + static_cast<ptrdiff_t>(y) * width * 3, width * 3, v);
    }
    return p;
}

inline std::string EncodeJpeg(const std::vector<uint8_t> &bottomUpBgr, int width, int height, int quality = 90)
{
    CJpegEncoder encoder;
    std::string jpeg;
    encoder.EncodeBottomUpBgr(bottomUpBgr.data(), width, height, quality, jpeg);
    return jpeg;
}

inline std::string BrightTopJpeg(int width, int height)
{
    return EncodeJpeg(BrightTopPicture(width, height), width, height);
}

inline const uint8_t *Bytes(const std::string &s)
{
    return reinterpret_cast<const uint8_t *>(s.data());
}

} // namespace vexlo::test
