// The recording file (.qzr) of the alarm and manual recorders: an 80-byte file
// header, an index stub and a marker, the frames one after another (each a small
// self-describing frame header followed by the JPEG exactly as received), and at
// the end the frame index and its count. All numbers are little-endian and are
// written byte by byte, never as copies of host structures.
#pragma once

#include "platform/bytes.h"
#include "platform/handle.h"
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexlo {

// Local time in the 16-byte form the recording files and the alarm event file
// store: year, month, day of week (0 = Sunday), day, hour, minute, second,
// milliseconds.
struct SystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;

    friend bool operator==(const SystemTime &, const SystemTime &) = default;
};

// The current local time; milliseconds 0.
SystemTime LocalSystemTime();
void PutSystemTime(uint8_t *out, const SystemTime &t); // 16 bytes
SystemTime GetSystemTime(const uint8_t *in);

// One frame of the pre-alarm ring, and a recorder's copy of it with its number
// in the recording file.
struct PreAlarmFrameRecord {
    uint32_t dwFrameNumber = 0; // 0 in the ring; 1 for the first frame of a file
    uint32_t dwJpegSize = 0;
    uint8_t byReserved = 0;
    uint8_t bySelectedChannel = 0; // "Selected Channel" when the frame was fed
    uint32_t dwFlags = 0;          // bit 0: video-loss frame
    uint32_t dwTimeStamp = 0;      // the frame record's time stamp
    uint16_t wWidth = 0;
    uint16_t wHeight = 0;
};

inline constexpr uint32_t kMaxRecordJpegSize = 102400; // one ring slot
inline constexpr size_t kRecordFileHeaderSize = 80;
inline constexpr uint32_t kRecordContentsOffset = 90; // header, index stub, marker
inline constexpr size_t kMaxRecordFrameHeaderSize = 32;
inline constexpr uint16_t kRecordMagic = 0x5158;
inline constexpr uint8_t kRecordKindManual = 0;
inline constexpr uint8_t kRecordKindAlarm = 1;

// Builds the frame header of `r` into `out` (at least 32 bytes): 31 bytes for a
// normal frame, 32 for a video-loss frame.
size_t BuildRecordFrameHeader(const PreAlarmFrameRecord &r, uint8_t *out);
inline uint32_t RecordFrameHeaderSize(const PreAlarmFrameRecord &r)
{
    return (r.dwFlags & 1) ? 32 : 31;
}

// "YYMMDDThhmmss" of `t`, each part two digits.
std::string RecordTimeText(const SystemTime &t);

// The part of an alarm file name taken from the session id: its first four
// characters (fewer when it is shorter), each one that is not a letter or a digit
// replaced by "_", since the id comes from the device.
std::string SessionIdTag(std::string_view sessionId);

// One recorder's open .qzr file, its header image and its frame buffer, with the
// five writer operations. Writes go to the end of the file; header rewrites go to
// offset 0 without moving the end. Every write returns the bytes the system
// reports as written, so the caller's offsets never count bytes that are not in
// the file.
class CRecordFile {
public:
    explicit CRecordFile(uint8_t recordKind);
    CRecordFile(const CRecordFile &) = delete;
    CRecordFile &operator=(const CRecordFile &) = delete;
    ~CRecordFile();

    // Creates folder + baseName + ".qzr" for reading and writing, only when no
    // file of that name exists; when one does, tries baseName + "_1", "_2", ...
    // so that a recording never replaces another. false when none can be
    // created (the folder is missing, the disk is full ...).
    bool Create(const std::string &folder, const std::string &baseName);
    bool IsOpen() const { return m_bOpen.load(std::memory_order_acquire); }
    // The full path of the open (or last opened) file.
    const std::string &Path() const { return m_strPath; }
    void Close();

    // Fills the header image (zeroed first), writes it, the index stub and the
    // marker; the bytes written (90 when all succeed). `deviceAddress` is the
    // "Server Name" setting, `loginUser` the "Username" setting.
    uint32_t WriteFileHeader(std::string_view deviceAddress, std::string_view loginUser);
    // Frame 1 first stores its time stamp in the header. Then the frame header
    // and the picture are written with one write; the bytes written.
    uint32_t WriteFrame(const PreAlarmFrameRecord &r, const uint8_t *jpeg, uint32_t size);
    int UpdateHeaderStartTime(uint32_t timeStamp);
    int UpdateHeaderCount(uint32_t count, uint32_t lastTimeStamp);
    // Writes `bytes` of index entries, then the u32 count; 1 when all was written.
    int WriteFrameIndex(const uint8_t *entries, uint32_t bytes, uint32_t count);
    // Cuts the file back to `size` bytes (after a failed write).
    bool TruncateTo(uint32_t size);

private:
    uint32_t Append(const uint8_t *data, size_t size);
    bool RewriteHeader();

    const uint8_t m_byRecordKind;
    // The file is created before its writer thread starts and closed after it
    // has ended; other threads only ask whether it is open.
    UniqueFd m_hRecordFile;
    std::atomic<bool> m_bOpen{false};
    std::string m_strPath;
    std::array<uint8_t, kRecordFileHeaderSize> m_RecordFileHeader{};
    // One frame header and the largest picture of a ring slot.
    std::unique_ptr<uint8_t[]> m_pFrameBuffer;
};

} // namespace vexlo
