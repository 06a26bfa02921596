#include "liveview/jpeg_codec.h"

#include <turbojpeg.h>

// jpeglib.h wants FILE declared first.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>

namespace vexlo {

struct detail::ScanlineDecoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    // The picture whose header stands read (the decompressor ready for its
    // rows), and whether a warning came while it was read.
    const uint8_t *headerOf = nullptr;
    uint32_t headerLength = 0;
    bool readingHeader = false;
    bool headerWarned = false;
};

namespace {

// Rows per strip: two rows of blocks of a field sampled as the devices send
// it (8 rows high), about 45 KB at 704 columns, which stay in the cache while
// the caller works on them.
constexpr int kStripRows = 16;

// libjpeg's errors, and its warnings (a truncated or corrupt picture decodes
// with one, and its output must not be shown), leave the decode by a long
// jump back to it; nothing is printed. A warning in the header still gives
// the size, and fails the decode that follows.
[[noreturn]] void LeaveDecode(j_common_ptr info)
{
    std::longjmp(static_cast<detail::ScanlineDecoder *>(info->client_data)->failed, 1);
}

void TakeMessage(j_common_ptr info, int level)
{
    auto *decoder = static_cast<detail::ScanlineDecoder *>(info->client_data);
    if (level >= 0)
        return;
    if (decoder->readingHeader) {
        decoder->headerWarned = true;
        return;
    }
    LeaveDecode(info);
}

void PrintNothing(j_common_ptr) {}

detail::ScanlineDecoder *NewScanlineDecoder()
{
    auto *decoder = new detail::ScanlineDecoder;
    decoder->info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = LeaveDecode;
    decoder->errors.emit_message = TakeMessage;
    decoder->errors.output_message = PrintNothing;
    decoder->info.client_data = decoder;
    if (setjmp(decoder->failed)) { // no memory for the decompressor
        jpeg_destroy_decompress(&decoder->info);
        delete decoder;
        return nullptr;
    }
    jpeg_create_decompress(&decoder->info);
    return decoder;
}

// The header of `jpeg`, read into the decompressor, which then waits for the
// picture's rows. Between the long jump's target and the library: no object
// with a destructor lives in this frame, and after a jump only the decoder is
// touched.
bool ReadHeader(detail::ScanlineDecoder &decoder, const uint8_t *jpeg, uint32_t length)
{
    jpeg_decompress_struct &info = decoder.info;
    decoder.headerOf = nullptr;
    decoder.headerWarned = false;
    decoder.readingHeader = true;
    if (setjmp(decoder.failed)) {
        decoder.readingHeader = false;
        jpeg_abort_decompress(&info);
        return false;
    }
    jpeg_abort_decompress(&info); // whatever the last picture left
    jpeg_mem_src(&info, jpeg, length);
    jpeg_read_header(&info, TRUE);
    decoder.readingHeader = false;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > 0xFFFF || info.image_height > 0xFFFF) {
        jpeg_abort_decompress(&info);
        return false;
    }
    decoder.headerOf = jpeg;
    decoder.headerLength = length;
    return true;
}

// The rows of the picture whose header was just read, as above.
bool DecodeScanlines(detail::ScanlineDecoder &decoder, uint8_t *topRow, ptrdiff_t step, uint16_t width,
                     uint16_t height, const RowsDecoded &rowsDone)
{
    jpeg_decompress_struct &info = decoder.info;
    decoder.headerOf = nullptr; // the header is used up
    if (setjmp(decoder.failed)) {
        jpeg_abort_decompress(&info);
        return false;
    }
    if (decoder.headerWarned || info.image_width != width || info.image_height != height) {
        jpeg_abort_decompress(&info);
        return false;
    }
    // The settings TurboJPEG decodes with (its defaults: accurate integer DCT,
    // smooth upsampling), to 4-byte pixels with 0xFF in the fourth byte.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION end = std::min<JDIMENSION>(info.output_scanline + kStripRows, info.output_height);
        // The decoder hands out a row or a row group per call.
        while (info.output_scanline < end) {
            JSAMPROW rows[kStripRows];
            const JDIMENSION first = info.output_scanline;
            for (JDIMENSION i = 0; first + i < end; ++i)
                rows[i] = topRow + static_cast<ptrdiff_t>(first + i) * step;
            if (jpeg_read_scanlines(&info, rows, end - first) == 0) {
                // A source in memory never suspends; refused all the same.
                jpeg_abort_decompress(&info);
                return false;
            }
        }
        if (rowsDone)
            rowsDone(static_cast<int>(end));
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

void detail::FreeScanlineDecoder(ScanlineDecoder *decoder)
{
    jpeg_destroy_decompress(&decoder->info);
    delete decoder;
}

void detail::TjHandleDestroy::operator()(void *handle) const
{
    tjDestroy(handle);
}

CJpegDecoder::CJpegDecoder() : m_Scanlines(NewScanlineDecoder()) {}

bool ReadJpegSize(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint16_t &width, uint16_t &height)
{
    detail::ScanlineDecoder *const scanlines = decoder.m_Scanlines.Get();
    if (!scanlines || !jpeg || length == 0 || !ReadHeader(*scanlines, jpeg, length))
        return false;
    width = static_cast<uint16_t>(scanlines->info.image_width);
    height = static_cast<uint16_t>(scanlines->info.image_height);
    return true;
}

bool DecodeJpegRows(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint8_t *topRow, ptrdiff_t step,
                    uint16_t width, uint16_t height, const RowsDecoded &rowsDone)
{
    detail::ScanlineDecoder *const scanlines = decoder.m_Scanlines.Get();
    if (!scanlines || !jpeg || length == 0 || !topRow || step < ptrdiff_t{width} * 4)
        return false;
    // The header ReadJpegSize read for these bytes, or read now.
    if ((scanlines->headerOf != jpeg || scanlines->headerLength != length) && !ReadHeader(*scanlines, jpeg, length))
        return false;
    // Decoded straight into the target in the drawn form.
    return DecodeScanlines(*scanlines, topRow, step, width, height, rowsDone);
}

int DecodeJpegBuffer(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint8_t *destination,
                     size_t capacity, uint16_t &width, uint16_t &height)
{
    if (!destination || !ReadJpegSize(decoder, jpeg, length, width, height))
        return 0;
    if (uint64_t{width} * uint64_t{height} * 4 > capacity)
        return 0;
    return DecodeJpegRows(decoder, jpeg, length, destination, ptrdiff_t{width} * 4, width, height) ? 1 : 0;
}

CJpegEncoder::CJpegEncoder() : m_Handle(tjInitCompress()) {}

bool CJpegEncoder::EncodeBottomUpBgr(const uint8_t *image, int width, int height, int quality,
                                     std::string &out)
{
    out.clear();
    if (!m_Handle || !image || width <= 0 || height <= 0)
        return false;
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(m_Handle.get(), image, width, width * 3, height, TJPF_BGR, &jpeg, &size,
                               TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    if (rc == 0 && jpeg)
        out.assign(reinterpret_cast<const char *>(jpeg), size);
    tjFree(jpeg);
    return rc == 0 && !out.empty();
}

} // namespace vexlo
