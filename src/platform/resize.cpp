#include "platform/resize.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace vexlo {
namespace {

#if defined(__x86_64__)
// Widens 3-byte pixels to 4 bytes, four at a time with a byte shuffle (SSSE3,
// chosen at run time). A 16-byte load at pixel x reads up to pixel x + 5, so
// the loop stops 6 pixels before the row end. Returns the pixels done.
__attribute__((target("ssse3"))) int WidenRowSsse3(const uint8_t *src, uint8_t *dst, int width)
{
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 3 * x));
        const __m128i wide = _mm_or_si128(_mm_shuffle_epi8(v, shuffle), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 4 * x), wide);
    }
    return x;
}

const bool g_bHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// 4-byte pixels narrowed to 3 bytes (the fourth dropped).
void NarrowRow(const uint8_t *src, uint8_t *dst, int width)
{
    // A 4-byte store at pixel x writes the first byte of pixel x + 1, which the
    // next pixel then writes again; the last pixel is written byte by byte.
    int x = 0;
    for (; x + 1 < width; ++x)
        std::memcpy(dst + 3 * x, src + 4 * x, 4);
    if (x < width) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
    }
}

// One row in the target's form: a plain copy, 3-byte pixels widened to 4
// bytes with 0xFF in the fourth, or 4-byte pixels narrowed to 3.
void ConvertRow(const uint8_t *src, PixelForm srcForm, uint8_t *dst, int width, PixelForm form)
{
    if (form == srcForm) {
        std::memcpy(dst, src, static_cast<size_t>(width) * BytesPerPixel(form));
        return;
    }
    if (form == PixelForm::Bgr24) {
        NarrowRow(src, dst, width);
        return;
    }
    // A 4-byte load at pixel x reads the first byte of pixel x + 1, so the last
    // pixel of the row is taken byte by byte.
    int x = 0;
#if defined(__x86_64__)
    if (g_bHasSsse3)
        x = WidenRowSsse3(src, dst, width);
#endif
    for (; x + 1 < width; ++x) {
        uint32_t v;
        std::memcpy(&v, src + 3 * x, 4);
        v |= 0xFF000000u;
        std::memcpy(dst + 4 * x, &v, 4);
    }
    if (x < width) {
        const uint8_t *s = src + 3 * x;
        uint8_t *d = dst + 4 * x;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0xFF;
    }
}

// dst[i] = (a[i] + b[i] + 1) / 2 for `bytes` bytes.
void AverageRow(const uint8_t *a, const uint8_t *b, uint8_t *dst, size_t bytes)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= bytes; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_avg_epu8(va, vb));
    }
#endif
    // Eight bytes at a time: the rounded-up average of each byte pair.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t va, vb;
        std::memcpy(&va, a + i, 8);
        std::memcpy(&vb, b + i, 8);
        const uint64_t avg = (va | vb) - (((va ^ vb) >> 1) & 0x7F7F7F7F7F7F7F7Full);
        std::memcpy(dst + i, &avg, 8);
    }
    for (; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>((a[i] + b[i] + 1) >> 1);
}

} // namespace

void CopyRows(ConstRows src, int width, int height, Rows dst)
{
    if (width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y)
        ConvertRow(src.rows + y * src.step, src.form, dst.rows + y * dst.step, width, dst.form);
}

void DoubleRowsLinear(ConstRows src, int width, int height, Rows dst)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel(dst.form);
    // Even rows are converted from the source; each odd row is the average of the
    // two converted rows around it (averaging bytes commutes with widening and
    // narrowing, and the rows are still in the cache).
    ConvertRow(src.rows, src.form, dst.rows, width, dst.form);
    for (int i = 0; i + 1 < height; ++i) {
        uint8_t *below = dst.rows + (2 * i) * dst.step;
        uint8_t *above = dst.rows + (2 * i + 2) * dst.step;
        ConvertRow(src.rows + (i + 1) * src.step, src.form, above, width, dst.form);
        AverageRow(below, above, dst.rows + (2 * i + 1) * dst.step, rowBytes);
    }
    std::memcpy(dst.rows + (2 * height - 1) * dst.step, dst.rows + (2 * height - 2) * dst.step, rowBytes);
}

void DoubledRow(ConstRows field, int height, int row, size_t offset, size_t bytes, uint8_t *dst)
{
    if (height <= 0 || row < 0 || row >= 2 * height)
        return;
    const int below = row / 2;
    const uint8_t *const a = field.rows + below * field.step + offset;
    if (row % 2 == 0 || below + 1 == height)
        std::memcpy(dst, a, bytes);
    else
        AverageRow(a, a + field.step, dst, bytes);
}

void FillDoubledRows(Rows picture, int width, int height)
{
    FillDoubledRows(picture, width, height, 0, height);
}

void FillDoubledRows(Rows picture, int width, int height, int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, height);
    if (width <= 0 || first >= end)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel(picture.form);
    // The field is the even rows: each odd row made from them as a painter
    // that doubles while it copies makes it.
    const ConstRows field{picture.rows, 2 * picture.step, picture.form};
    for (int i = first; i < end; ++i)
        DoubledRow(field, height, 2 * i + 1, 0, rowBytes, picture.rows + (2 * i + 1) * picture.step);
}

void NearestScaler::BuildMaps(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcPixelBytes)
{
    m_ColumnOffset.resize(static_cast<size_t>(dstWidth));
    for (int x = 0; x < dstWidth; ++x)
        m_ColumnOffset[x] =
            static_cast<uint32_t>(static_cast<int64_t>(x) * srcWidth / dstWidth) * static_cast<uint32_t>(srcPixelBytes);
    m_SourceRow.resize(static_cast<size_t>(dstHeight));
    for (int y = 0; y < dstHeight; ++y)
        m_SourceRow[y] = static_cast<int32_t>(static_cast<int64_t>(y) * srcHeight / dstHeight);
    m_iSrcWidth = srcWidth;
    m_iSrcHeight = srcHeight;
    m_iDstWidth = dstWidth;
    m_iDstHeight = dstHeight;
    m_iSrcPixelBytes = srcPixelBytes;
    ++m_iMapBuilds;
}

void NearestScaler::Resize(ConstRows src, int srcWidth, int srcHeight, Rows dst, int dstWidth, int dstHeight)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    const int srcPixelBytes = BytesPerPixel(src.form);
    if (srcWidth != m_iSrcWidth || srcHeight != m_iSrcHeight || dstWidth != m_iDstWidth ||
        dstHeight != m_iDstHeight || srcPixelBytes != m_iSrcPixelBytes)
        BuildMaps(srcWidth, srcHeight, dstWidth, dstHeight, srcPixelBytes);

    const uint32_t lastPixel = static_cast<uint32_t>(srcWidth - 1) * static_cast<uint32_t>(srcPixelBytes);
    // Target columns that take the last source pixel sit at the end of the map;
    // they are read byte by byte so that no load runs past the source row.
    int fastColumns = dstWidth;
    while (fastColumns > 0 && m_ColumnOffset[fastColumns - 1] == lastPixel)
        --fastColumns;
    const size_t rowBytes = static_cast<size_t>(dstWidth) * BytesPerPixel(dst.form);

    for (int y = 0; y < dstHeight; ++y) {
        uint8_t *d = dst.rows + y * dst.step;
        if (y > 0 && m_SourceRow[y] == m_SourceRow[y - 1]) {
            std::memcpy(d, d - dst.step, rowBytes);
            continue;
        }
        const uint8_t *s = src.rows + m_SourceRow[y] * src.step;
        if (dst.form == PixelForm::Bgrx32) {
            for (int x = 0; x < fastColumns; ++x) {
                uint32_t v;
                std::memcpy(&v, s + m_ColumnOffset[x], 4);
                v |= 0xFF000000u;
                std::memcpy(d + 4 * x, &v, 4);
            }
            for (int x = fastColumns; x < dstWidth; ++x) {
                const uint8_t *p = s + lastPixel;
                d[4 * x] = p[0];
                d[4 * x + 1] = p[1];
                d[4 * x + 2] = p[2];
                d[4 * x + 3] = 0xFF;
            }
        } else {
            for (int x = 0; x < dstWidth; ++x) {
                const uint8_t *p = s + m_ColumnOffset[x];
                d[3 * x] = p[0];
                d[3 * x + 1] = p[1];
                d[3 * x + 2] = p[2];
            }
        }
    }
}

} // namespace vexlo
