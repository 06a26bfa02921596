// Files for the player: a recording written by the client's recording-file
// writer, and backup data as the device sends it (frame headers of either form
// before generated pictures).
#pragma once

#include "liveview/frame_header_encoder.h"
#include "recording/record_file.h"
#include "sim_stream.h"

#include <string>
#include <vector>

namespace vexlo::test {

// One generated picture of `width` x `height` for frame `n`.
inline std::string MediaPicture(int n, int width = 320, int height = 240)
{
    return devicesim::MakeTestPicture(width, height, 1, n, 12, 0, n % 60, 70);
}

// Frame `n` of a backup file: header and picture; time stamps 40 ms apart.
inline std::string BackupFrame(int n, bool newForm)
{
    const std::string picture = MediaPicture(n);
    std::vector<uint8_t> header;
    if (newForm) {
        NewHeaderFields f;
        f.dwFrameLength = static_cast<uint32_t>(picture.size());
        f.byChannel = 1;
        f.dwTimeValue = static_cast<uint32_t>(n * 8);
        header = EncodeRtphNewHeader(f);
    } else {
        FlagHeaderFields f;
        f.dwFrameLength = static_cast<uint32_t>(picture.size());
        f.byChannel = 1;
        f.dwTimeValue = static_cast<uint32_t>(n * 8);
        header = EncodeRtphFlagHeader(f);
    }
    return std::string(header.begin(), header.end()) + picture;
}

inline std::string BackupBytes(int frames, bool newForm)
{
    std::string out;
    for (int n = 0; n < frames; ++n)
        out += BackupFrame(n, newForm);
    return out;
}

// Writes a closed recording of `frames` pictures into `folder` with the
// client's writer; returns its path ("" on failure). Time stamps 40 ms apart.
inline std::string WriteRecording(const std::string &folder, int frames, int width = 320, int height = 240)
{
    CRecordFile file(kRecordKindManual);
    if (!file.Create(folder + "/", "recording"))
        return {};
    uint32_t offset = file.WriteFileHeader("127.0.0.1", "admin");
    std::vector<uint8_t> index;
    for (int n = 0; n < frames; ++n) {
        const std::string picture = MediaPicture(n, width, height);
        PreAlarmFrameRecord r;
        r.dwFrameNumber = static_cast<uint32_t>(n + 1);
        r.dwJpegSize = static_cast<uint32_t>(picture.size());
        r.dwTimeStamp = 1000 + static_cast<uint32_t>(n) * 40;
        r.wWidth = static_cast<uint16_t>(width);
        r.wHeight = static_cast<uint16_t>(height);
        uint8_t entry[8] = {};
        PutLe32(entry, offset);
        index.insert(index.end(), entry, entry + 8);
        offset += file.WriteFrame(r, reinterpret_cast<const uint8_t *>(picture.data()), r.dwJpegSize);
    }
    file.UpdateHeaderCount(static_cast<uint32_t>(frames), 1000 + static_cast<uint32_t>(frames - 1) * 40);
    file.WriteFrameIndex(index.data(), static_cast<uint32_t>(index.size()), static_cast<uint32_t>(frames));
    const std::string path = file.Path();
    file.Close();
    return path;
}

} // namespace vexlo::test
