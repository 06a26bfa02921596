// JPEG behind two owners: a decompressor for the live pictures and a
// compressor for snapshots. A handle is not shared between threads: each
// thread that decodes or encodes keeps its own owner for as long as it runs.
//
// The decompressor reads a picture's header once and decodes its rows with
// libjpeg's scanline interface (libjpeg-turbo with TurboJPEG's settings, so
// the pixels TurboJPEG gives), a strip at a time, so that a caller can work on
// each strip while it is still in the cache.
#pragma once

#include "platform/handle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexlo {

namespace detail {
struct TjHandleDestroy {
    void operator()(void *handle) const;
};
using TjHandle = std::unique_ptr<void, TjHandleDestroy>;

// libjpeg's decompressor with an error manager that returns to the decode.
struct ScanlineDecoder;
void FreeScanlineDecoder(ScanlineDecoder *decoder);
using ScanlineHandle = UniqueHandle<ScanlineDecoder *, FreeScanlineDecoder>;
} // namespace detail

// Told, after each strip, that the rows from the top down to `rowsEnd`
// (exclusive) stand in the target.
using RowsDecoded = std::function<void(int rowsEnd)>;

class CJpegDecoder {
public:
    CJpegDecoder();
    bool IsValid() const { return static_cast<bool>(m_Scanlines); }

private:
    friend bool ReadJpegSize(CJpegDecoder &, const uint8_t *, uint32_t, uint16_t &, uint16_t &);
    friend bool DecodeJpegRows(CJpegDecoder &, const uint8_t *, uint32_t, uint8_t *, ptrdiff_t, uint16_t, uint16_t,
                               const RowsDecoded &);
    detail::ScanlineHandle m_Scanlines;
};

// Decodes `length` bytes of JPEG at `jpeg` into `destination` in the form the
// screen draws: 4-byte blue-green-red-0xFF pixels (QImage::Format_RGB32 in
// memory), rows top-down, each row exactly width x 4 bytes. The image slot
// (kImageSlotBytes) holds 524,288 such pixels.
// Writes the picture's width and height as soon as the header is read, so a
// later failure still leaves the new size. Returns 1 on success, 0 on any
// failure: an unreadable header, a picture larger than `capacity` bytes (nothing
// is written then), and any error or warning of the decoder (a truncated or
// corrupt picture), whose partial output must not be shown.
int DecodeJpegBuffer(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint8_t *destination,
                     size_t capacity, uint16_t &width, uint16_t &height);

// The two steps of DecodeJpegBuffer, for a caller that chooses the target by
// the picture's size. ReadJpegSize reads the header and writes the size (false:
// no readable header, the size is left as it was). DecodeJpegRows decodes the
// width x height picture (its size as read) into the rows from `topRow` down,
// `step` bytes apart (at least width x 4), in the form above; false on any
// error or warning of the decoder (the decode ends at the first), or when the
// picture is not of that size. `rowsDone`, when set, is called on this thread
// after each strip of rows (a few at a time, top first). Called right after
// ReadJpegSize with the same bytes, DecodeJpegRows goes on from the header
// read there instead of reading it again.
bool ReadJpegSize(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint16_t &width, uint16_t &height);
bool DecodeJpegRows(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint8_t *topRow, ptrdiff_t step,
                    uint16_t width, uint16_t height, const RowsDecoded &rowsDone = {});

class CJpegEncoder {
public:
    CJpegEncoder();
    bool IsValid() const { return m_Handle != nullptr; }

    // Encodes a width x height picture of 3-byte blue-green-red pixels, rows
    // bottom-up and exactly width x 3 bytes each, as a baseline JPEG file with
    // 4:2:0 sampling. Returns false (and leaves `out` empty) on failure.
    bool EncodeBottomUpBgr(const uint8_t *image, int width, int height, int quality, std::string &out);

private:
    detail::TjHandle m_Handle;
};

} // namespace vexlo
