#include "liveview/snapshot.h"

#include "core/helpers.h"
#include "liveview/jpeg_codec.h"
#include "platform/bytes.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vexlo {
namespace {

constexpr int kSnapshotJpegQuality = 75;
constexpr uint32_t kBmpHeaderBytes = 54;

struct FileClose {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool WriteAll(std::FILE *f, const void *data, size_t size)
{
    return std::fwrite(data, 1, size, f) == size;
}

bool CloseChecked(File file)
{
    return std::fclose(file.release()) == 0;
}

int WriteJpeg(const std::string &path, const uint8_t *image, int width, int height)
{
    CJpegEncoder encoder;
    std::string jpeg;
    if (!encoder.EncodeBottomUpBgr(image, width, height, kSnapshotJpegQuality, jpeg))
        return 0;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return 0;
    if (!WriteAll(file.get(), jpeg.data(), jpeg.size()))
        return 0;
    return CloseChecked(std::move(file)) ? 1 : 0;
}

int WriteBmp(const std::string &path, const uint8_t *image, int width, int height)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t paddedRow = (rowBytes + 3) & ~size_t{3};
    const uint64_t pixelBytes = static_cast<uint64_t>(paddedRow) * static_cast<uint64_t>(height);
    if (pixelBytes + kBmpHeaderBytes > 0xFFFFFFFFull)
        return 0;

    uint8_t header[kBmpHeaderBytes] = {};
    PutLe16(header + 0, 0x4D42); // "BM"
    PutLe32(header + 2, static_cast<uint32_t>(pixelBytes + kBmpHeaderBytes));
    PutLe32(header + 10, kBmpHeaderBytes);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, static_cast<uint32_t>(width));
    PutLe32(header + 22, static_cast<uint32_t>(height)); // positive: rows bottom-up
    PutLe16(header + 26, 1);
    PutLe16(header + 28, 24);
    // compression, image size, resolutions and colour counts stay 0

    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return 0;
    if (!WriteAll(file.get(), header, sizeof header))
        return 0;
    if (paddedRow == rowBytes) {
        if (!WriteAll(file.get(), image, rowBytes * static_cast<size_t>(height)))
            return 0;
    } else {
        std::vector<uint8_t> row(paddedRow, 0);
        for (int y = 0; y < height; ++y) {
            std::copy_n(image + y * rowBytes, rowBytes, row.begin());
            if (!WriteAll(file.get(), row.data(), row.size()))
                return 0;
        }
    }
    return CloseChecked(std::move(file)) ? 1 : 0;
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
