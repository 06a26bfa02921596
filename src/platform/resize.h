// Picture scaling for the live view: linear doubling of rows (interlaced fields
// drawn at full height) and nearest-neighbour scaling (full screen), with the
// pixel-form change to the 32-bit form the screen draws fastest folded into the
// same pass.
//
// Pictures are addressed as rows counted from the bottom: `rows` points at the
// bottom row and `step` is the byte distance from a row to the one above it. A
// bottom-up buffer passes its first row and a positive step; a top-down buffer
// (a QImage) passes its last scan line and a negative step. The algorithms then
// count rows exactly as the device pictures do, whatever the storage order.
//
// Sources and targets are 3-byte blue-green-red pixels or 4-byte
// blue-green-red-0xFF pixels, which is QImage::Format_RGB32 in memory on a
// little-endian machine (the decoded form); a pass that changes the form does
// so in the same pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexlo {

enum class PixelForm { Bgr24, Bgrx32 };

constexpr int BytesPerPixel(PixelForm form)
{
    return form == PixelForm::Bgr24 ? 3 : 4;
}

struct ConstRows {
    const uint8_t *rows; // the bottom row
    ptrdiff_t step;      // bytes from a row to the one above
    PixelForm form = PixelForm::Bgr24;
};

struct Rows {
    uint8_t *rows; // the bottom row
    ptrdiff_t step;
    PixelForm form = PixelForm::Bgr24;
};

// Copies a width x height picture into `dst`, changing the pixel form where the
// target asks for it (a negative step on one side flips the picture).
void CopyRows(ConstRows src, int width, int height, Rows dst);

// Doubles the rows of a width x height field into width x 2*height:
// target row 2i is source row i, target row 2i+1 the rounded average of source
// rows i and i+1, and the top target row repeats the top source row.
void DoubleRowsLinear(ConstRows src, int width, int height, Rows dst);

// The same doubling in place, for a field already standing in the even rows of
// its width x 2*height target (row 2i is source row i, as a decoder writes it
// with twice the row step): fills each odd row 2i+1 with the rounded average of
// rows 2i and 2i+2, and the top row with the row below it.
void FillDoubledRows(Rows picture, int width, int height);
// The same for the field rows [first, end) only: fills odd row 2i+1 for each
// field row i there, which reads field rows i and i+1 (the top row: i only).
// A field that arrives strip by strip from the top is doubled a strip at a time
// while its rows are still in the cache; the rows come out the same.
void FillDoubledRows(Rows picture, int width, int height, int first, int end);
// One row of that doubling, made straight from the field (height rows): row
// `row` of the 2*height rows counted from the bottom, `bytes` bytes of it from
// byte `offset`, written to `dst`. The same bytes as FillDoubledRows gives; a
// painter that copies the picture anyway doubles it as it copies.
void DoubledRow(ConstRows field, int height, int row, size_t offset, size_t bytes, uint8_t *dst);

// Nearest-neighbour scaling by the factors dstWidth/srcWidth and
// dstHeight/srcHeight: target pixel (x, y) is source pixel
// (floor(x * srcWidth / dstWidth), floor(y * srcHeight / dstHeight)), rows counted
// from the bottom. The column and row maps are built once per geometry and kept
// until the geometry changes; scaling itself does no division.
class NearestScaler {
public:
    void Resize(ConstRows src, int srcWidth, int srcHeight, Rows dst, int dstWidth, int dstHeight);

    // How many times the maps were built (the geometry changed); for tests.
    int MapBuilds() const { return m_iMapBuilds; }

private:
    void BuildMaps(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcPixelBytes);

    int m_iSrcWidth = 0, m_iSrcHeight = 0, m_iDstWidth = 0, m_iDstHeight = 0, m_iSrcPixelBytes = 0;
    std::vector<uint32_t> m_ColumnOffset; // byte offset of the source pixel of each target column
    std::vector<int32_t> m_SourceRow;     // source row of each target row
    int m_iMapBuilds = 0;
};

} // namespace vexlo
