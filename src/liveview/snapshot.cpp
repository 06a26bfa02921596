/*
 * Builds snapshot files in memory, as JPEG or as a bottom-up 24-bit BMP named after the local
 * time, and writes them through the atomic file writer, either on the calling thread or on
 * CSnapshotWriter's thread. MakeSnapshotFile only produces the path and the bytes,
 * WriteSnapshotFile puts them on disk, and SaveSnapshotAt chains the two. The writer keeps a
 * bounded queue under m_mutex: Queue appends and notifies, and Run pops one file and drops the
 * lock for the write. Run then clears m_bWriting and notifies, so WaitIdle sees the idle state.
 */
#include "liveview/snapshot.h"

#include "core/helpers.h"
#include "core/notifier.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "liveview/jpeg_codec.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/timings.h"

#include <algorithm>
#include <chrono>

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
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 row bytes, and (15 + 3) & ~3
    // = 16.
    const size_t paddedRow = (rowBytes + 3) & ~size_t{3};
    const uint64_t pixelBytes = static_cast<uint64_t>(paddedRow) * static_cast<uint64_t>(height);
    // The header's file-size field is 32 bits, so a picture whose pixels plus the 54 header bytes
    // exceed 0xFFFFFFFF is refused rather than given a wrapped size.
    if (pixelBytes + kBmpHeaderBytes > 0xFFFFFFFFull)
        return false;

    // The header, then the rows as they are (bottom-up), each padded with zeros.
    bmp.assign(kBmpHeaderBytes + static_cast<size_t>(pixelBytes), '\0');
    uint8_t *const file = reinterpret_cast<uint8_t *>(bmp.data());
    // Offsets follow the 14-byte file header and the 40-byte info header: file size at 2, pixel
    // offset at 10, info size at 14, width at 18, height at 22, planes at 26, bit count at 28.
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
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 before formatting.
    return TwoDigitText(t.tm_year + 1900) + TwoDigitText(t.tm_mon + 1) + TwoDigitText(t.tm_mday) + "T" +
           TwoDigitText(t.tm_hour) + TwoDigitText(t.tm_min) + TwoDigitText(t.tm_sec) +
           (asJpeg ? ".jpg" : ".bmp");
}

std::optional<SnapshotFile> MakeSnapshotFile(const std::string &folder, const uint8_t *image, int width, int height,
                                             int asJpeg, std::time_t now)
{
    // The empty-folder check also guards file.path.back() below, which would be undefined on an
    // empty string.
    if (folder.empty() || !image || width <= 0 || height <= 0)
        return std::nullopt;
    std::tm local{};
    // A time that localtime_r cannot convert yields no file rather than a name built from zeroed
    // fields.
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
    // The writer's result becomes the 1 or 0 that SaveSnapshotAt and the writer thread test.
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

CSnapshotWriter::CSnapshotWriter() : m_write(WriteSnapshotFile)
{
    // The thread starts only after m_write is set, and Run takes m_mutex before it touches the
    // queue.
    m_thread = NamedThread("SnapshotWriter", [this](std::stop_token stop) { Run(std::move(stop)); });
}

CSnapshotWriter::~CSnapshotWriter()
{
    Stop();
}

CSnapshotWriter::Queued CSnapshotWriter::Queue(SnapshotFile file)
{
    {
        std::lock_guard lock(m_mutex);
        // Checking m_bStopped under the lock means no file enters the queue after RequestStop, and
        // both refusals are counted as dropped.
        if (m_bStopped || m_queue.size() >= kQueueDepth) {
            ++m_dwDropped;
            return m_bStopped ? Queued::Stopped : Queued::Full;
        }
        m_queue.push_back(std::move(file));
    }
    // The notification comes after the lock is released, so the woken writer does not block at
    // once on the mutex.
    m_changed.notify_all();
    return Queued::Taken;
}

void CSnapshotWriter::SetWrite(Write write)
{
    std::lock_guard lock(m_mutex);
    m_write = std::move(write);
}

bool CSnapshotWriter::WaitIdle(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_queue.empty() && !m_bWriting; });
}

uint32_t CSnapshotWriter::Dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dwDropped;
}

void CSnapshotWriter::RequestStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStopped = true;
    }
    // Wakes the thread's wait for a file; a write in progress ends first.
    m_thread.RequestStop();
}

void CSnapshotWriter::Stop()
{
    RequestStop();
    StopThread(m_thread, Ms(Timing::SnapshotWriterStopWait));
}

void CSnapshotWriter::Run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The wait returns when a file is queued or a stop is requested, and the stop is tested
        // first, so no queued file is begun after a stop.
        m_changed.wait(lock, stop, [this] { return !m_queue.empty(); });
        if (stop.stop_requested())
            break;
        SnapshotFile file = std::move(m_queue.front());
        m_queue.pop_front();
        // The write function is copied under the lock, so a SetWrite during a write only affects
        // later files.
        const Write write = m_write;
        m_bWriting = true;
        lock.unlock();
        // The file system may take its time here; the drawing thread goes on.
        const int written = write(file);
        // The failure message is shown before m_bWriting is cleared, so WaitIdle returns only
        // after it.
        if (!written)
            ShowTextId(kSnapshotFailedText);
        lock.lock();
        m_bWriting = false;
        m_changed.notify_all();
    }
    // Stopped: the files not begun are abandoned whole.
    if (!m_queue.empty()) {
        DebugTraceLine("SnapshotWriter: " + std::to_string(m_queue.size()) + " snapshots abandoned at stop");
        // Abandoned files join the dropped count that Dropped reports, with no message of their
        // own.
        m_dwDropped += static_cast<uint32_t>(m_queue.size());
        m_queue.clear();
    }
    m_changed.notify_all();
}

} // namespace vexlo
