#include "liveview/jpeg_codec.h"

#include "core/app_state.h"
#include "liveview/picture_fixtures.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr uint8_t kSentinel = 0xAB;

struct Slot {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kImageSlotBytes + 64, kSentinel);
    uint16_t width = 1, height = 1;
    bool UntouchedFrom(size_t offset) const
    {
        for (size_t i = offset; i < bytes.size(); ++i)
            if (bytes[i] != kSentinel)
                return false;
        return true;
    }
};

int Decode(CJpegDecoder &decoder, const std::string &jpeg, Slot &slot, size_t capacity = kImageSlotBytes)
{
    return DecodeJpegBuffer(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), slot.bytes.data(),
                            capacity, slot.width, slot.height);
}

// Patches the size in the start-of-frame segment (SOF0) of a baseline JPEG.
std::string WithFrameSize(std::string jpeg, uint16_t width, uint16_t height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xC0) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no SOF0 segment";
    return jpeg;
}

// A textured, noisy picture coded with the given sampling: the blocks' edges,
// the colour and the smoothing between rows all show in the decoded bytes.
std::string TexturedJpeg(int width, int height, int sampling)
{
    std::mt19937 rng(static_cast<unsigned>(width * 31 + height));
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            bgr[static_cast<size_t>(y) * width * 3 + x] =
                static_cast<uint8_t>((x / 3 * 5 + y * 3 + x % 3 * 70 + static_cast<int>(rng() % 24)) & 0xFF);
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    std::string out;
    if (tjCompress2(handle, bgr.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size, sampling, 80, 0) == 0)
        out.assign(reinterpret_cast<const char *>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

} // namespace

TEST(DecodeJpegRows, StripByStripGivesTurboJpegsPixelsAndTellsEachStrip)
{
    const struct {
        const char *name;
        int width, height, sampling;
    } cases[] = {
        {"704x288 field, 4:2:2 as the devices send", 704, 288, TJSAMP_422},
        {"odd height 704x287, 4:2:2", 704, 287, TJSAMP_422},
        {"odd height 640x241, 4:2:0", 640, 241, TJSAMP_420},
        {"odd size 33x17, 4:4:4", 33, 17, TJSAMP_444},
        {"grey 64x9", 64, 9, TJSAMP_GRAY},
    };
    CJpegDecoder decoder;
    tjhandle reference = tjInitDecompress();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = TexturedJpeg(c.width, c.height, c.sampling);
        ASSERT_FALSE(jpeg.empty());
        // Into every second row, as the drawer has a field decoded; the rows
        // between stay as they were.
        const ptrdiff_t step = ptrdiff_t{c.width} * 4 * 2;
        std::vector<uint8_t> expected(static_cast<size_t>(step) * c.height, kSentinel);
        ASSERT_EQ(tjDecompress2(reference, Bytes(jpeg), jpeg.size(), expected.data(), c.width, static_cast<int>(step),
                                c.height, TJPF_BGRX, 0),
                  0);
        std::vector<uint8_t> strips(expected.size(), kSentinel);
        std::vector<int> told;
        uint16_t width = 0, height = 0;
        ASSERT_TRUE(ReadJpegSize(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), width, height));
        ASSERT_TRUE(DecodeJpegRows(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), strips.data(), step,
                                   width, height, [&](int rowsEnd) { told.push_back(rowsEnd); }));
        EXPECT_EQ(strips, expected);
        // Strips of a few rows, in order, down to the last row.
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), c.height);
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_LE(told[i] - (i ? told[i - 1] : 0), 16) << i;
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // A size that is not the picture's is refused before a row is written.
        std::vector<uint8_t> untouched(expected.size(), kSentinel);
        EXPECT_FALSE(DecodeJpegRows(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), untouched.data(), step,
                                    width, static_cast<uint16_t>(height - 1)));
        EXPECT_EQ(untouched, std::vector<uint8_t>(expected.size(), kSentinel));
    }
    tjDestroy(reference);
}

// The header ReadJpegSize reads serves the decode of those same bytes only; a
// warning in it (bytes between two markers) still gives the size and fails
// the decode, and the decoder goes on with the next picture.
TEST(DecodeJpegRows, AHeaderServesOnlyItsOwnBytes)
{
    CJpegDecoder decoder;
    tjhandle reference = tjInitDecompress();
    const std::string a = TexturedJpeg(64, 9, TJSAMP_444);
    const std::string b = TexturedJpeg(33, 17, TJSAMP_420);
    const auto decodeWith = [&](const std::string &jpeg, const std::string &headerOf, int w, int h) {
        uint16_t width = 0, height = 0;
        EXPECT_TRUE(ReadJpegSize(decoder, Bytes(headerOf), static_cast<uint32_t>(headerOf.size()), width, height));
        std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4), expected(rows.size());
        EXPECT_EQ(tjDecompress2(reference, Bytes(jpeg), jpeg.size(), expected.data(), w, w * 4, h, TJPF_BGRX, 0), 0);
        EXPECT_TRUE(DecodeJpegRows(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), rows.data(), w * 4,
                                   static_cast<uint16_t>(w), static_cast<uint16_t>(h)));
        EXPECT_EQ(rows, expected);
    };
    decodeWith(b, a, 33, 17);           // another picture's header was read
    decodeWith(a, a, 64, 9);            // its own
    decodeWith(a, std::string(a), 64, 9); // the same bytes elsewhere

    std::string warned = a;
    const size_t dqt = warned.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    warned.insert(dqt, 1, '\0');
    Slot slot;
    EXPECT_EQ(Decode(decoder, warned, slot), 0);
    EXPECT_EQ(slot.width, 64);
    EXPECT_EQ(slot.height, 9);
    decodeWith(b, b, 33, 17);
    tjDestroy(reference);
}

TEST(DecodeJpegBuffer, A640x240PictureLandsTopRowFirstIn4BytePixelsAndNoFurther)
{
    CJpegDecoder decoder;
    ASSERT_TRUE(decoder.IsValid());
    Slot slot;
    ASSERT_EQ(Decode(decoder, BrightTopJpeg(640, 240), slot), 1);
    EXPECT_EQ(slot.width, 640);
    EXPECT_EQ(slot.height, 240);
    const size_t rowBytes = 640 * 4;
    // Row 0 of the slot is the picture's top row (bright), row 239 its bottom (dark).
    EXPECT_GT(slot.bytes[0], 200);
    EXPECT_GT(slot.bytes[99 * rowBytes + rowBytes - 2], 200);
    EXPECT_LT(slot.bytes[239 * rowBytes], 60);
    EXPECT_LT(slot.bytes[139 * rowBytes + 5], 60);
    // Every fourth byte is 0xFF (QImage::Format_RGB32).
    for (size_t i = 3; i < 640 * 240 * 4; i += 4)
        ASSERT_EQ(slot.bytes[i], 0xFF) << i;
    // Exactly 614,400 bytes written.
    EXPECT_TRUE(slot.UntouchedFrom(640 * 240 * 4));
}

TEST(DecodeJpegBuffer, CorruptOrCutPicturesFailAndTheNextOneDecodes)
{
    CJpegDecoder decoder;
    const std::string good = BrightTopJpeg(320, 240);
    std::string badHuffman = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i)
        badHuffman[i] = static_cast<char>(0xFF); // markers inside the entropy-coded data
    const struct {
        const char *name;
        std::string jpeg;
    } cases[] = {
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut before the end marker", good.substr(0, good.size() - 2)},
        {"cut inside the header", good.substr(0, 100)},
        {"not a JPEG", std::string(2000, 'x')},
        {"corrupt scan data", badHuffman},
        {"empty", std::string()},
        {"size above the decoder's limit", WithFrameSize(good, 65535, 65535)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Slot slot;
        EXPECT_EQ(Decode(decoder, c.jpeg, slot), 0);
        Slot next;
        ASSERT_EQ(Decode(decoder, good, next), 1);
        EXPECT_EQ(next.width, 320);
        EXPECT_EQ(next.height, 240);
        EXPECT_GT(next.bytes[0], 200);
    }
}

TEST(DecodeJpegBuffer, PicturesLargerThanTheSlotAreRefusedUnwrittenWithTheirSizeLeft)
{
    CJpegDecoder decoder;
    // 1024 x 768 x 4 = 3,145,728 bytes; a forged header announcing 60,000 x 60,000.
    const struct {
        const char *name;
        std::string jpeg;
        uint16_t width, height;
    } cases[] = {
        {"1024x768", BrightTopJpeg(1024, 768), 1024, 768},
        {"forged 60000x60000", WithFrameSize(BrightTopJpeg(16, 16), 60000, 60000), 60000, 60000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Slot slot;
        EXPECT_EQ(Decode(decoder, c.jpeg, slot), 0);
        EXPECT_EQ(slot.width, c.width);
        EXPECT_EQ(slot.height, c.height);
        EXPECT_TRUE(slot.UntouchedFrom(0));
    }
    // The limit is the capacity: 704 x 576 x 4 = 1,622,016 fits the slot but not a smaller buffer.
    Slot slot;
    EXPECT_EQ(Decode(decoder, BrightTopJpeg(704, 576), slot, 704 * 576 * 4 - 1), 0);
    EXPECT_TRUE(slot.UntouchedFrom(0));
    EXPECT_EQ(Decode(decoder, BrightTopJpeg(704, 576), slot, 704 * 576 * 4), 1);
}
