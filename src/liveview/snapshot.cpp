#include "liveview/snapshot.h"

#include "core/helpers.h"
#include "core/trace_log.h"
#include "liveview/jpeg_codec.h"
#include "platform/bytes.h"
#include "platform/files.h"

#include <algorithm>
#include <string_view>

namespace vexlo {
namespace {

constexpr int kSnapshotJpegQuality = 75;
constexpr uint32_t kBmpHeaderBytes = 54;

// The whole file goes through the atomic writer (a temporary name in the same
// folder, renamed when complete), so a full disk or a failed write leaves the
// folder as it was: no partial picture and no temporary file.
int WriteWhole(const std::string &path, std::string_view bytes)
{
    const FileResult written = WriteFileAtomic(path, bytes);
    if (!written.ok)
        DebugTraceLine("SaveSnapshot: " + written.error);
    return written.ok ? 1 : 0;
}

int WriteJpeg(const std::string &path, const uint8_t *image, int width, int height)
{
    CJpegEncoder encoder;
    std::string jpeg;
    if (!encoder.EncodeBottomUpBgr(image, width, height, kSnapshotJpegQuality, jpeg))
        return 0;
    return WriteWhole(path, jpeg);
}

int WriteBmp(const std::string &path, const uint8_t *image, int width, int height)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t paddedRow = (rowBytes + 3) & ~size_t{3};
    const uint64_t pixelBytes = static_cast<uint64_t>(paddedRow) * static_cast<uint64_t>(height);
    if (pixelBytes + kBmpHeaderBytes > 0xFFFFFFFFull)
        return 0;

    // The header, then the rows as they are (bottom-up), each padded with zeros.
    std::string bmp(kBmpHeaderBytes + static_cast<size_t>(pixelBytes), '\0');
    uint8_t *const file = reinterpret_cast<uint8_t *>(bmp.data());
    PutLe16(file + 0, 0x4D42); // "BM"
    PutLe32(file + 2, static_cast<uint32_t>(pixelBytes + kBmpHeaderBytes));
    PutLe32(file + 10, kBmpHeaderBytes);
    PutLe32(file + 14, 40);
    PutLe32(file + 18, static_cast<uint32_t>(width));
    PutLe32(file + 22, static_cast<uint32_t>(height)); // positive: rows bottom-up
    PutLe16(file + 26, 1);
    PutLe16(file + 28, 24);
    // compression, image size, resolutions and colour counts stay 0
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        std::copy_n(image + y * rowBytes, rowBytes, file + kBmpHeaderBytes + y * paddedRow);
    return WriteWhole(path, bmp);
}

} // namespace

std::string SnapshotFileName(const std::tm &t, bool asJpeg)
{
    return TwoDigitText(t.tm_year + 1900) + TwoDigitText(t.tm_mon + 1) + TwoDigitText(t.tm_mday) + "T" +
           TwoDigitText(t.tm_hour) + TwoDigitText(t.tm_min) + TwoDigitText(t.tm_sec) +
           (asJpeg ? ".jpg" : ".bmp");
}

int SaveSnapshotAt(const std::string &folder, const uint8_t *image, int width, int height, int asJpeg,
                   std::time_t now)
{
    if (folder.empty() || !image || width <= 0 || height <= 0)
        return 0;
    std::tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += SnapshotFileName(local, asJpeg != 0);
    return asJpeg ? WriteJpeg(path, image, width, height) : WriteBmp(path, image, width, height);
}

int SaveSnapshot(std::string folder, const uint8_t *image, int width, int height, int asJpeg)
{
    return SaveSnapshotAt(folder, image, width, height, asJpeg, std::time(nullptr));
}

} // namespace vexlo
