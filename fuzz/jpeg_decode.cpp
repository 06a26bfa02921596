// Fuzz target: a live picture as the device sends it, decoded as the drawer
// decodes a field: strip by strip into rows two apart, each strip reported
// before the next. One decoder serves every input, so a decode that failed
// half-way must leave it fit for the next picture.
#include "fuzz_check.h"

#include "core/app_state.h" // kImageSlotBytes
#include "liveview/jpeg_codec.h"

#include <cstring>
#include <vector>

using namespace vexlo;

namespace {
constexpr size_t kMaxPixels = 256 * 160;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CJpegDecoder decoder;
    FUZZ_CHECK(decoder.IsValid());
    if (size == 0 || size > kImageSlotBytes)
        return 0;
    // The picture on a heap block of its own size, so that a read past the end shows.
    const std::vector<uint8_t> jpeg(data, data + size);
    const auto length = static_cast<uint32_t>(size);
    uint16_t width = 0, height = 0;
    if (!ReadJpegSize(decoder, jpeg.data(), length, width, height))
        return 0;
    // Small pictures keep the runs quick; the strips, the headers and the
    // sampling are the same at every size (a field's decode is tested whole
    // by the decoder's tests).
    const ptrdiff_t step = ptrdiff_t {width} * 4 * 2;
    if (width == 0 || height == 0 || size_t {width} * height > kMaxPixels)
        return 0;
    std::vector<uint8_t> image(static_cast<size_t>(step) * height, 0xA5);
    int rowsEnd = 0;
    const bool decoded = DecodeJpegRows(decoder, jpeg.data(), length, image.data(), step, width, height,
                                        [&](int end) {
                                            FUZZ_CHECK(end > rowsEnd && end <= height);
                                            rowsEnd = end;
                                        });
    if (decoded) {
        FUZZ_CHECK(rowsEnd == height);
        // Every decoded pixel carries 0xFF in its fourth byte; the rows between stay untouched.
        for (int row = 0; row < height; ++row) {
            const uint8_t *pixels = image.data() + row * step;
            for (int x = 0; x < width; ++x)
                FUZZ_CHECK(pixels[x * 4 + 3] == 0xFF);
            FUZZ_CHECK(pixels[step / 2] == 0xA5 && pixels[step - 1] == 0xA5);
        }
    }
    // The whole-picture form agrees on success.
    std::vector<uint8_t> whole(size_t {width} * height * 4);
    uint16_t w2 = 0, h2 = 0;
    const int wholeDecoded =
        DecodeJpegBuffer(decoder, jpeg.data(), length, whole.data(), whole.size(), w2, h2);
    FUZZ_CHECK(w2 == width && h2 == height);
    FUZZ_CHECK((wholeDecoded == 1) == decoded);
    if (decoded && wholeDecoded)
        for (int row = 0; row < height; ++row)
            FUZZ_CHECK(std::memcmp(whole.data() + static_cast<size_t>(row) * width * 4,
                                   image.data() + row * step, static_cast<size_t>(width) * 4) == 0);
    return 0;
}
