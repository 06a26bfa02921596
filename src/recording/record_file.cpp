/*
 * Builds and writes .qzr recordings. Create opens a file that did not exist before,
 * WriteFileHeader lays down the 80-byte header image and a 10-byte index stub, WriteFrame appends
 * a checksummed frame header with its JPEG from one buffer, and WriteFrameIndex ends the file with
 * the index and its count. Frames go through the file offset, while header patches are pwrite
 * calls at offset 0. This lets the start time, last time stamp and count in m_RecordFileHeader
 * change without moving where the next frame lands.
 */
#include "recording/record_file.h"

#include "core/helpers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace vexlo {
namespace {

// Name suffixes tried when a recording of the same second already has the name.
constexpr int kMaxNameAttempts = 1000;

} // namespace

SystemTime LocalSystemTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    SystemTime t;
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
    t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    t.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.wDay = static_cast<uint16_t>(tm.tm_mday);
    t.wHour = static_cast<uint16_t>(tm.tm_hour);
    t.wMinute = static_cast<uint16_t>(tm.tm_min);
    t.wSecond = static_cast<uint16_t>(tm.tm_sec);
    return t;
}

void PutSystemTime(uint8_t *out, const SystemTime &t)
{
    // These are eight little-endian u16 values in struct order; GetSystemTime reads the same
    // order, so the two round-trip.
    const uint16_t fields[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        PutLe16(out + 2 * i, fields[i]);
}

SystemTime GetSystemTime(const uint8_t *in)
{
    SystemTime t;
    uint16_t *fields[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = GetLe16(in + 2 * i);
    return t;
}

size_t BuildRecordFrameHeader(const PreAlarmFrameRecord &r, uint8_t *out)
{
    // Fields follow the flag word in the order of their flag bits.
    size_t p = 4;
    uint32_t flags = 0;
    PutLe32(out + p, r.dwFrameNumber), p += 4, flags |= 0x1;
    PutLe32(out + p, r.dwJpegSize), p += 4, flags |= 0x2;
    PutLe16(out + p, r.wWidth), p += 2, flags |= 0x4;
    PutLe16(out + p, r.wHeight), p += 2, flags |= 0x8;
    PutLe32(out + p, r.dwTimeStamp), p += 4, flags |= 0x10;
    out[p++] = r.bySelectedChannel, flags |= 0x20;
    out[p++] = r.byReserved, flags |= 0x40;
    out[p++] = 5, flags |= 0x80;
    if (r.dwFlags & 1)
        out[p++] = 1, flags |= 0x800;
    PutLe16(out + p, kRecordMagic), p += 2, flags |= 0x20000000;
    // The header length is the offset of the marker: this field's offset + 4.
    PutLe16(out + p, static_cast<uint16_t>(p + 4)), p += 2, flags |= 0x40000000;
    flags |= 0x80000000;
    // The flags are stored before the sum, which covers bytes 0..p-1. For a normal frame p is 27
    // there, the length field holds 29, and the 0xFFFF marker at 29..30 ends a 31-byte header.
    PutLe32(out, flags);
    uint16_t sum = 0;
    for (size_t i = 0; i < p; ++i)
        sum = static_cast<uint16_t>(sum + out[i]);
    PutLe16(out + p, sum), p += 2;
    PutLe16(out + p, 0xFFFF), p += 2;
    return p;
}

std::string RecordTimeText(const SystemTime &t)
{
    return TwoDigitText(t.wYear) + TwoDigitText(t.wMonth) + TwoDigitText(t.wDay) + "T" + TwoDigitText(t.wHour) +
           TwoDigitText(t.wMinute) + TwoDigitText(t.wSecond);
}

std::string SessionIdTag(std::string_view sessionId)
{
    std::string tag(sessionId.substr(0, 4));
    for (char &c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return tag;
}

CRecordFile::CRecordFile(uint8_t recordKind)
    : m_byRecordKind(recordKind), m_pFrameBuffer(new uint8_t[kMaxRecordFrameHeaderSize + kMaxRecordJpegSize])
{
}

CRecordFile::~CRecordFile()
{
    Close();
}

bool CRecordFile::Create(const std::string &folder, const std::string &baseName)
{
    Close();
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string path = folder + baseName;
        if (attempt > 0) {
            path += '_';
            path += std::to_string(attempt);
        }
        path += ".qzr";
        // O_EXCL makes the existence check and the creation one step, so two recorders in the same
        // second cannot take the same name; EEXIST moves on to the next suffix.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_strPath = std::move(path);
            m_hRecordFile.Reset(fd);
            m_bOpen.store(true, std::memory_order_release);
            return true;
        }
        // Any other error, such as a missing folder or a full disk, ends the search at once. When
        // the name and _1 through _999 all exist, Create also fails.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void CRecordFile::Close()
{
    // The flag drops before the descriptor is released, so a thread asking IsOpen does not see
    // true for a file being closed.
    m_bOpen.store(false, std::memory_order_release);
    m_hRecordFile.Reset();
}

uint32_t CRecordFile::Append(const uint8_t *data, size_t size)
{
    const int fd = m_hRecordFile.Get();
    size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // An interrupted write is retried. Zero or another error stops with the count so far,
        // which is 0 when no file is open.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<uint32_t>(done);
}

bool CRecordFile::RewriteHeader()
{
    const int fd = m_hRecordFile.Get();
    size_t done = 0;
    while (fd >= 0 && done < m_RecordFileHeader.size()) {
        // pwrite leaves the file offset alone, so the header is patched while the next Append
        // still lands at the end.
        const ssize_t n = ::pwrite(fd, m_RecordFileHeader.data() + done, m_RecordFileHeader.size() - done,
                                   static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return done == m_RecordFileHeader.size();
}

uint32_t CRecordFile::WriteFileHeader(std::string_view deviceAddress, std::string_view loginUser)
{
    uint8_t *h = m_RecordFileHeader.data();
    m_RecordFileHeader.fill(0);
    PutLe16(h + 0, kRecordMagic);
    // 80 + 8: flag bit 1 says that the index stub follows the header.
    PutLe16(h + 2, kRecordFileHeaderSize + 8);
    std::memcpy(h + 4, "K3T1", 4);
    // Bytes 24..39 hold the creation time. Offset 40 holds the first frame's time stamp, 44 the
    // last and 48 the frame count, all patched later through RewriteHeader.
    PutSystemTime(h + 24, LocalSystemTime());
    SplitToIntegers(deviceAddress, std::span<uint8_t>(h + 52, 4), ".");
    PutLe16(h + 56, 23);
    h[58] = 0;
    h[59] = m_byRecordKind;
    // At most 16 bytes of the user name are copied. A 16-byte name has no terminating zero;
    // shorter ones are padded by the fill above.
    std::memcpy(h + 60, loginUser.data(), std::min<size_t>(loginUser.size(), 16));
    PutLe32(h + 76, 2);

    uint8_t stub[10];
    PutLe32(stub, 0xFFFFFFFFu);
    PutLe32(stub + 4, 0);
    PutLe16(stub + 8, 0xFFFF);
    uint32_t written = Append(h, kRecordFileHeaderSize);
    // The stub (0xFFFFFFFF, 0, then the 0xFFFF marker at offset 88 that the length field names)
    // follows only a full header, so a short result shows how much reached the file.
    if (written == kRecordFileHeaderSize)
        written += Append(stub, sizeof stub);
    return written;
}

uint32_t CRecordFile::WriteFrame(const PreAlarmFrameRecord &r, const uint8_t *jpeg, uint32_t size)
{
    size = std::min(size, kMaxRecordJpegSize);
    if (r.dwFrameNumber == 1)
        UpdateHeaderStartTime(r.dwTimeStamp);
    const size_t headerSize = BuildRecordFrameHeader(r, m_pFrameBuffer.get());
    std::memcpy(m_pFrameBuffer.get() + headerSize, jpeg, size);
    return Append(m_pFrameBuffer.get(), headerSize + size);
}

int CRecordFile::UpdateHeaderStartTime(uint32_t timeStamp)
{
    PutLe32(m_RecordFileHeader.data() + 40, timeStamp);
    return RewriteHeader() ? 1 : 0;
}

int CRecordFile::UpdateHeaderCount(uint32_t count, uint32_t lastTimeStamp)
{
    PutLe32(m_RecordFileHeader.data() + 48, count);
    PutLe32(m_RecordFileHeader.data() + 44, lastTimeStamp);
    return RewriteHeader() ? 1 : 0;
}

int CRecordFile::WriteFrameIndex(const uint8_t *entries, uint32_t bytes, uint32_t count)
{
    // A short index write skips the count, so a partial index is not followed by a count claiming
    // it.
    if (Append(entries, bytes) != bytes)
        return 0;
    uint8_t tail[4];
    PutLe32(tail, count);
    return Append(tail, sizeof tail) == sizeof tail ? 1 : 0;
}

bool CRecordFile::TruncateTo(uint32_t size)
{
    const int fd = m_hRecordFile.Get();
    // ftruncate does not move the offset; seeking to the new end keeps the next Append from
    // leaving a hole past it.
    return fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::lseek(fd, 0, SEEK_END) >= 0;
}

} // namespace vexlo
