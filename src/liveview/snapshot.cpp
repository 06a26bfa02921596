#include "liveview/snapshot.h"

#include "core/helpers.h"
#include "core/trace_log.h"
#include "liveview/jpeg_codec.h"
#include "platform/bytes.h"
#include "platform/files.h"

#include <algorithm>

namespace vexlo {
namespace {

constexpr int kSnapshotJpegQuality = 75;
constexpr uint32_t kBmpHeaderBytes = 54;

bool JpegBytes(const uint8_t *image, int width, int height, std::string &jpeg)
{
    CJpegEncoder encoder;
    return encoder.EncodeBottomUpBgr(image, width, height, kSnapshotJpegQuality, jpeg);
}

bool BmpBytes(const uint8_t *image, int width, int height, std::string &bmp)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t paddedRow = (rowBytes + 3) & ~size_t{3};
    const uint64_t pixelBytes = static_cast<uint64_t>(paddedRow) * static_cast<uint64_t>(height);
    if (pixelBytes + kBmpHeaderBytes > 0xFFFFFFFFull)
        return false;

    // The header, then the rows as they are (bottom-up), each padded with zeros.
    bmp.assign(kBmpHeaderBytes + static_cast<size_t>(pixelBytes), '\0');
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
    return true;
}

} // namespace

std::string SnapshotFileName(const std::tm &t, bool asJpeg)
{
    return TwoDigitText(t.tm_year + 1900) + TwoDigitText(t.tm_mon + 1) + TwoDigitText(t.tm_mday) + "T" +
           TwoDigitText(t.tm_hour) + TwoDigitText(t.tm_min) + TwoDigitText(t.tm_sec) +
           (asJpeg ? ".jpg" : ".bmp");
}

std::optional<SnapshotFile> MakeSnapshotFile(const std::string &folder, const uint8_t *image, int width, int height,
                                             int asJpeg, std::time_t now)
{
    if (folder.empty() || !image || width <= 0 || height <= 0)
        return std::nullopt;
    std::tm local{};
    if (!localtime_r(&now, &local))
        return std::nullopt;
    SnapshotFile file;
    file.path = folder;
    if (file.path.back() != '/')
        file.path += '/';
    file.path += SnapshotFileName(local, asJpeg != 0);
    const bool made =
        asJpeg ? JpegBytes(image, width, height, file.bytes) : BmpBytes(image, width, height, file.bytes);
    if (!made)
        return std::nullopt;
    return file;
}

// The whole file goes through the atomic writer (a temporary name in the same
// folder, renamed when complete), so a full disk or a failed write leaves the
// folder as it was: no partial picture and no temporary file.
int WriteSnapshotFile(const SnapshotFile &file)
{
    const FileResult written = WriteFileAtomic(file.path, file.bytes);
    if (!written.ok)
        DebugTraceLine("SaveSnapshot: " + written.error);
    return written.ok ? 1 : 0;
}

int SaveSnapshotAt(const std::string &folder, const uint8_t *image, int width, int height, int asJpeg,
                   std::time_t now)
{
    const std::optional<SnapshotFile> file = MakeSnapshotFile(folder, image, width, height, asJpeg, now);
    return file ? WriteSnapshotFile(*file) : 0;
}

int SaveSnapshot(std::string folder, const uint8_t *image, int width, int height, int asJpeg)
{
    return SaveSnapshotAt(folder, image, width, height, asJpeg, std::time(nullptr));
}

} // namespace vexlo
