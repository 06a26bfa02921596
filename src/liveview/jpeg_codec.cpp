#include "liveview/jpeg_codec.h"

#include <turbojpeg.h>

#include <cstdint>

namespace vexlo {

void detail::TjHandleDestroy::operator()(void *handle) const
{
    tjDestroy(handle);
}

CJpegDecoder::CJpegDecoder() : m_Handle(tjInitDecompress()) {}

bool ReadJpegSize(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint16_t &width, uint16_t &height)
{
    tjhandle handle = decoder.m_Handle.get();
    if (!handle || !jpeg || length == 0)
        return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, jpeg, length, &w, &h, &subsampling, &colourspace) != 0) {
        // A header the library refuses (a size above its limit, a broken marker)
        // can leave the handle mid-picture, and every later picture would then
        // fail too: start the next picture on a fresh handle.
        decoder.m_Handle.reset(tjInitDecompress());
        return false;
    }
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    return true;
}

bool DecodeJpegRows(CJpegDecoder &decoder, const uint8_t *jpeg, uint32_t length, uint8_t *topRow, ptrdiff_t step,
                    uint16_t width, uint16_t height)
{
    tjhandle handle = decoder.m_Handle.get();
    if (!handle || !jpeg || length == 0 || !topRow || step < ptrdiff_t{width} * 4 || step > INT32_MAX)
        return false;
    // Decoded straight into the target in the drawn form (the decoder writes
    // 0xFF into each pixel's fourth byte); any error or warning (a truncated
    // picture decodes with a warning) counts as a failure.
    return tjDecompress2(handle, jpeg, length, topRow, width, static_cast<int>(step), height, TJPF_BGRX, 0) == 0;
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
