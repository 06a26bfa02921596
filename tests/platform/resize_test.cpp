/*
 * Checks the row-doubling, row-copying and nearest-neighbour resize routines against pixels
 * computed independently from a random bottom-up 3-byte picture. Each test builds its source
 * through AsSource in each source form and writes into a Target in each destination form. It then
 * reads the result back by bottom-up row through Target::At and compares each pixel with PixelIs.
 * A Rows or ConstRows descriptor holds a start pointer and a signed row step, so a top-down buffer
 * is described by its last stored row and a negative step.
 */
#include "platform/resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace vexlo;

namespace {

// A bottom-up 3-byte picture with distinct, random bytes.
std::vector<uint8_t> RandomPicture(int width, int height, unsigned seed)
{
    // A fixed seed gives every run the same bytes, so a failure reproduces; callers derive the
    // seed from the sizes so each case gets a different picture.
    std::mt19937 rng(seed);
    // The width is widened to size_t before multiplying, so the byte count is computed in size_t
    // rather than int.
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (auto &b : p)
        b = static_cast<uint8_t>(rng());
    return p;
}

// A target buffer, stored bottom-up or top-down, read back by bottom-up row.
struct Target {
    // Every byte starts at 0xCD rather than zero, so a pixel the routine leaves unwritten is
    // unlikely to match its expected colour. In a 4-byte form, such a pixel also fails the
    // fourth-byte check in PixelIs.
    Target(int width, int height, PixelForm form, bool topDown)
        : width(width), height(height), form(form), topDown(topDown),
          bytes(static_cast<size_t>(width) * height * BytesPerPixel(form), 0xCD)
    {
    }
    Rows AsRows()
    {
        const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * BytesPerPixel(form);
        // For top-down storage, bottom-up row 0 is the last stored row, so the descriptor starts
        // there and steps backwards. For example, width 7 in Bgrx32 with height 5 gives a row of
        // 28 bytes, a start at byte 112 and a step of -28.
        if (topDown)
            return {bytes.data() + (height - 1) * rowBytes, -rowBytes, form};
        return {bytes.data(), rowBytes, form};
    }
    // Pixel (x, y), y counted from the bottom: blue, green, red (and the fourth byte).
    const uint8_t *At(int x, int y) const
    {
        // This mirrors AsRows, so At and the routine under test agree on which stored row is y;
        // with height 10 top-down, y 0 is stored row 9.
        const int storedRow = topDown ? height - 1 - y : y;
        return bytes.data() + (static_cast<size_t>(storedRow) * width + x) * BytesPerPixel(form);
    }
    int width, height;
    PixelForm form;
    bool topDown;
    std::vector<uint8_t> bytes;
};

// Holds one buffer layout (pixel form and row order) and the text that SCOPED_TRACE shows for it.
struct FormCase {
    PixelForm form;
    bool topDown;
    const char *name;
};
constexpr FormCase kForms[] = {
    {PixelForm::Bgr24, false, "24-bit bottom-up"},
    {PixelForm::Bgrx32, true, "32-bit top-down"},
    {PixelForm::Bgrx32, false, "32-bit bottom-up"},
};

// The bottom-up 3-byte picture `bgr` in a source form, kept in `storage`: as
// it is, or as the decoder writes it (4-byte pixels with 0xFF fourth, top-down).
ConstRows AsSource(const std::vector<uint8_t> &bgr, int width, int height, const FormCase &form,
                   std::vector<uint8_t> &storage)
{
    // The 3-byte form is the picture itself, so a copy is enough, with a row step of width * 3 and
    // no padding.
    if (form.form == PixelForm::Bgr24) {
        storage = bgr;
        return {storage.data(), width * 3, PixelForm::Bgr24};
    }
    // Otherwise each pixel goes to the mirrored row with 0xFF as its fourth byte; with height 5,
    // source row 0 lands in stored row 4. The returned descriptor starts at that last stored row
    // with a negative step, so reading by bottom-up row gives back the original picture. The
    // returned rows point into storage, which must stay alive and unchanged while the routine
    // reads them.
    storage.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = storage.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            std::copy_n(&bgr[(static_cast<size_t>(y) * width + x) * 3], 3, p);
            p[3] = 0xFF;
        }
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 4;
    return {storage.data() + (height - 1) * rowBytes, -rowBytes, PixelForm::Bgrx32};
}

// The source forms: the 3-byte form of the grab and snapshots, and the decoded form.
constexpr FormCase kSourceForms[] = {
    {PixelForm::Bgr24, false, "from 24-bit bottom-up"},
    {PixelForm::Bgrx32, true, "from 32-bit top-down"},
};

::testing::AssertionResult PixelIs(const Target &t, int x, int y, const uint8_t *expectedBgr)
{
    const uint8_t *p = t.At(x, y);
    // A 3-byte target has no fourth byte, while a 4-byte target must carry 0xFF there, so a
    // routine that copies the colour but leaves the fill byte fails.
    const bool fourthOk = t.form == PixelForm::Bgr24 || p[3] == 0xFF;
    if (p[0] == expectedBgr[0] && p[1] == expectedBgr[1] && p[2] == expectedBgr[2] && fourthOk)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel x " << x << " y " << y << " differs";
}

} // namespace

// A source of height h gives 2h output rows. Even row 2i is source row i, odd row 2i+1 is the
// rounded-up mean of rows i and i+1, and the top odd row repeats the last source row. For example,
// bytes 10 and 13 give (10 + 13 + 1) / 2 = 12.
TEST(Resize, DoubleRowsLinearGivesExactRowsInEveryForm)
{
    // Odd widths exercise the byte tails of the row kernels; height 1 has only the repeated top row.
    const struct {
        int width, height;
    } sizes[] = {{7, 5}, {33, 4}, {1, 1}, {640, 3}};
    for (const auto &size : sizes) {
        const auto src = RandomPicture(size.width, size.height, size.width * 31 + size.height);
        for (const auto &sc : kSourceForms)
        for (const auto &fc : kForms) {
            SCOPED_TRACE(std::string(sc.name) + " to " + fc.name + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            std::vector<uint8_t> storage;
            Target t(size.width, 2 * size.height, fc.form, fc.topDown);
            DoubleRowsLinear(AsSource(src, size.width, size.height, sc, storage), size.width, size.height,
                             t.AsRows());
            for (int y = 0; y < 2 * size.height; ++y) {
                // i is the source row beneath output row y; y 5 gives i 2.
                const int i = y / 2;
                for (int x = 0; x < size.width; ++x) {
                    const uint8_t *lower = &src[(static_cast<size_t>(i) * size.width + x) * 3];
                    uint8_t expected[3];
                    // Only an odd row with a source row above it takes a mean. With height 5,
                    // output row 9 has i 4, and row 5 does not exist, so row 9 repeats row 4.
                    const bool between = (y % 2 == 1) && i + 1 < size.height;
                    for (int c = 0; c < 3; ++c) {
                        // upper is read only when between holds.
                        const uint8_t *upper = lower + size.width * 3;
                        expected[c] = between ? static_cast<uint8_t>((lower[c] + upper[c] + 1) / 2) : lower[c];
                    }
                    ASSERT_TRUE(PixelIs(t, x, y, expected));
                }
            }
        }
    }
}

// Sizes stay the same, so each pixel must keep its colour while its size changes between 3 and 4
// bytes and the row order may flip.
TEST(Resize, CopyRowsKeepsRowsAndWidensOrNarrowsPixels)
{
    const int w = 13, h = 6;
    const auto src = RandomPicture(w, h, 7);
    for (const auto &sc : kSourceForms)
    for (const auto &fc : kForms) {
        SCOPED_TRACE(std::string(sc.name) + " to " + fc.name);
        std::vector<uint8_t> storage;
        Target t(w, h, fc.form, fc.topDown);
        CopyRows(AsSource(src, w, h, sc, storage), w, h, t.AsRows());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_TRUE(PixelIs(t, x, y, &src[(static_cast<size_t>(y) * w + x) * 3]));
    }
}

// The expected source pixel is the floor of the destination coordinate divided by the scale
// factor. Adding 1e-9 keeps an exact quotient from flooring one too low after floating-point
// rounding.
TEST(Resize, NearestScalesByTheSizeRatiosCountingRowsFromTheBottom)
{
    // A doubled 640 x 480 field on a 1280 x 1024 work area: factors 2.0 and 2.1333...
    // Downscaling and odd sizes take the same path.
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{640, 480, 1280, 1024}, {704, 576, 1920, 1080}, {352, 240, 100, 77}, {5, 3, 17, 11}};
    for (const auto &c : cases) {
        const auto src = RandomPicture(c.sw, c.sh, c.sw + c.dh);
        for (const auto &sc : kSourceForms)
        for (const auto &fc : kForms) {
            SCOPED_TRACE(std::string(sc.name) + " to " + fc.name + " " + std::to_string(c.sw) + "x" +
                         std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" + std::to_string(c.dh));
            std::vector<uint8_t> storage;
            Target t(c.dw, c.dh, fc.form, fc.topDown);
            NearestScaler scaler;
            scaler.Resize(AsSource(src, c.sw, c.sh, sc, storage), c.sw, c.sh, t.AsRows(), c.dw, c.dh);
            const double fx = static_cast<double>(c.dw) / c.sw, fy = static_cast<double>(c.dh) / c.sh;
            for (int y = 0; y < c.dh; ++y) {
                const int sy = static_cast<int>(y / fy + 1e-9);
                // The floating and integer forms must agree. For 480 to 1024 rows, y 32 gives 32 *
                // 480 / 1024 = 15 exactly, which the 1e-9 protects. y 1023 gives 491040 / 1024 =
                // 479.5, floored to 479.
                ASSERT_EQ(sy, static_cast<int64_t>(y) * c.sh / c.dh);
                for (int x = 0; x < c.dw; ++x) {
                    const int sx = static_cast<int>(x / fx + 1e-9);
                    ASSERT_TRUE(PixelIs(t, x, y, &src[(static_cast<size_t>(sy) * c.sw + sx) * 3]));
                }
            }
        }
    }
}

// MapBuilds counts rebuilds of the scaler's coordinate maps. Repeated calls with unchanged source
// and target sizes reuse the maps, and each change to either size triggers exactly one rebuild.
TEST(Resize, NearestBuildsItsMapsOnlyWhenTheGeometryChanges)
{
    const auto src = RandomPicture(64, 48, 3);
    Target t(200, 100, PixelForm::Bgrx32, true);
    NearestScaler scaler;
    for (int i = 0; i < 3; ++i)
        scaler.Resize({src.data(), 64 * 3}, 64, 48, t.AsRows(), 200, 100);
    EXPECT_EQ(scaler.MapBuilds(), 1);
    scaler.Resize({src.data(), 64 * 3}, 64, 24, t.AsRows(), 200, 100);
    EXPECT_EQ(scaler.MapBuilds(), 2);
    scaler.Resize({src.data(), 64 * 3}, 64, 24, t.AsRows(), 200, 90);
    EXPECT_EQ(scaler.MapBuilds(), 3);
    // The geometry is the same as in the call before, so the count stays at 3.
    scaler.Resize({src.data(), 64 * 3}, 64, 24, t.AsRows(), 200, 90);
    EXPECT_EQ(scaler.MapBuilds(), 3);
}

// FillDoubledRows must complete a buffer whose even output rows already hold the field, giving
// byte for byte what DoubleRowsLinear writes. It is checked both in one call and band by band.
TEST(Resize, FillDoubledRowsInPlaceGivesTheRowsOfDoubleRowsLinear)
{
    const struct {
        int width, height;
    } sizes[] = {{7, 5}, {33, 4}, {1, 1}, {640, 3}};
    for (const auto &size : sizes) {
        const auto src = RandomPicture(size.width, size.height, size.width * 17 + size.height);
        for (const auto &fc : kForms) {
            SCOPED_TRACE(std::string(fc.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            std::vector<uint8_t> storage;
            Target expected(size.width, 2 * size.height, fc.form, fc.topDown);
            DoubleRowsLinear(AsSource(src, size.width, size.height, kSourceForms[0], storage), size.width,
                             size.height, expected.AsRows());
            // The field written into the even rows, as a decoder writes it with twice the row step.
            Target inPlace(size.width, 2 * size.height, fc.form, fc.topDown);
            const Rows rows = inPlace.AsRows();
            // Doubling the step writes source row i into output row 2i and leaves the odd rows at
            // the fill byte for FillDoubledRows to compute.
            CopyRows(AsSource(src, size.width, size.height, kSourceForms[0], storage), size.width, size.height,
                     {rows.rows, 2 * rows.step, rows.form});
            FillDoubledRows(rows, size.width, size.height);
            EXPECT_EQ(inPlace.bytes, expected.bytes);
            // Band by band from the top, as a decoder's strips arrive: the same rows.
            for (const int band : {1, 2, 3}) {
                Target banded(size.width, 2 * size.height, fc.form, fc.topDown);
                const Rows bandRows = banded.AsRows();
                CopyRows(AsSource(src, size.width, size.height, kSourceForms[0], storage), size.width, size.height,
                         {bandRows.rows, 2 * bandRows.step, bandRows.form});
                // Bands run from the top source row downwards. With height 5 and bands of 2, the
                // ranges passed are [3,5), [1,3) and [-1,1); the last one starts below zero and is
                // passed as it is.
                for (int end = size.height; end > 0; end -= band)
                    FillDoubledRows(bandRows, size.width, size.height, end - band, end);
                EXPECT_EQ(banded.bytes, expected.bytes) << "bands of " << band;
            }
        }
    }
}
