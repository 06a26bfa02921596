// Snapshots of the live picture: the picture as drawn, written to the snapshot
// folder as a JPEG or a 24-bit BMP file named after the local date and time.
//
// The frame drawer makes the file's bytes on its own thread, from the picture
// it has just drawn (MakeSnapshotFile), and hands the file to its
// CSnapshotWriter, whose thread writes it whole (temporary name, fsync,
// rename). A slow folder (a USB stick, a network share) then holds only that
// thread, never the live picture.
#pragma once

#include "platform/thread.h"

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vexlo {

// "Snapshot is failed,please check snapshot path is valid.": shown once for
// a snapshot that was not written.
inline constexpr int kSnapshotFailedText = 4116;
// "Snapshot is dropped, the earlier snapshots are still being written.":
// shown once for a snapshot that the writer did not take because its queue
// was full. The folder is not at fault, so the text does not point there.
inline constexpr int kSnapshotDroppedText = 4130;

// "YYMMDDTHHMMSS" + ".jpg" or ".bmp" from the local time `t`, e.g.
// 070528T134501.jpg for 28 May 2007, 13:45:01.
std::string SnapshotFileName(const std::tm &t, bool asJpeg);

// A snapshot made and not yet written: its path and the whole file.
struct SnapshotFile {
    std::string path;
    std::string bytes;
};

// The file of `image` (width x height pixels of 3 bytes, blue-green-red, rows
// bottom-up and exactly width x 3 bytes each) at `folder`/<name of the local
// time of `now`> (a "/" is put between them only when the folder does not end
// with one). JPEG: quality 75, 4:2:0 sampling. BMP: 24 bits, rows bottom-up,
// each padded to a multiple of 4 bytes. Touches no file. Nothing for an empty
// folder (nothing is written to the root), an empty picture, a BMP too large
// for its header, or an encoder failure.
std::optional<SnapshotFile> MakeSnapshotFile(const std::string &folder, const uint8_t *image, int width, int height,
                                             int asJpeg, std::time_t now);
// Writes the file whole or not at all (a temporary name in the folder, then a
// rename), replacing an existing file of that name: a failure leaves the
// folder as it was. Returns 1 when the file was written, 0 otherwise (a folder
// that does not exist or cannot be written, a write that fails, a full disk);
// the reason goes to the debug trace.
int WriteSnapshotFile(const SnapshotFile &file);

// MakeSnapshotFile at the current time, then WriteSnapshotFile, on the
// calling thread. Returns 1 when the file was written, 0 otherwise.
int SaveSnapshot(std::string folder, const uint8_t *image, int width, int height, int asJpeg);
// The same at the local time of `now` (tests).
int SaveSnapshotAt(const std::string &folder, const uint8_t *image, int width, int height, int asJpeg,
                   std::time_t now);

// The thread that writes the frame drawer's snapshots.
//
// Threads: Queue runs on the drawing thread (in the client the receive
// thread; the kernel-message thread for kernel command 2). The writer's own
// thread, "SnapshotWriter", writes the files in the order they came and shows
// kSnapshotFailedText for one that could not be written, through the notifier,
// which posts the box to the UI thread and never waits for it. A file that
// Queue does not take is the caller's to report. Stop (and the
// destructor) runs on the owner's thread after the drawing threads have
// stopped: in the client the UI thread, when the main window's drawer goes.
// SetWrite, WaitIdle and Dropped may be called from any thread.
//
// Lock order: m_mutex is a leaf. Nothing else is taken while it is held, and
// it is never held across the write or the failure message. The drawer copies
// the snapshot folder under LocalPathMutex() and lets that go before it makes
// the file and queues it.
//
// Stop: the write in progress is finished (it cannot be cut short, and the
// atomic writer leaves the whole file or none); files still queued are
// abandoned and counted as dropped, without a message. A write that takes
// longer than the stop's wait goes to the debug trace, and the join goes on.
class CSnapshotWriter {
public:
    using Write = std::function<int(const SnapshotFile &)>;
    // Files queued and not yet written; one more is dropped.
    static constexpr size_t kQueueDepth = 4;
    // What Queue did with a file.
    enum class Queued {
        Taken,   // the writer thread writes it
        Full,    // dropped: kQueueDepth files wait to be written
        Stopped, // dropped: the writer has stopped
    };

    CSnapshotWriter();
    ~CSnapshotWriter(); // Stop()
    CSnapshotWriter(const CSnapshotWriter &) = delete;
    CSnapshotWriter &operator=(const CSnapshotWriter &) = delete;

    // Drawing thread: hands `file` to the writer thread. A file that is not
    // taken (the queue is full, or the writer has stopped) is dropped and
    // counted, and the caller shows why.
    Queued Queue(SnapshotFile file);
    // The write used for the next files; WriteSnapshotFile unless a test holds
    // or fails it.
    void SetWrite(Write write);
    // Waits up to `timeoutMs` until no file is queued or being written (its
    // failure message shown); false when the time ran out.
    bool WaitIdle(uint32_t timeoutMs);
    // Files that were not written because the queue was full or the writer stopped.
    uint32_t Dropped() const;
    // Owner's thread: asks the thread to stop without waiting for it: the write in progress
    // ends, the files still queued are abandoned. The writer takes no file
    // afterwards.
    void RequestStop();
    // Owner's thread: RequestStop, then the join (see "Stop" above).
    void Stop();

private:
    void Run(std::stop_token stop);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed; // a file queued, a write ended, the queue cleared
    std::deque<SnapshotFile> m_queue;      // m_mutex
    Write m_write;                         // m_mutex
    bool m_bWriting = false;               // m_mutex
    bool m_bStopped = false;               // m_mutex
    uint32_t m_dwDropped = 0;              // m_mutex
    NamedThread m_thread;                  // last: started when the rest is there
};

} // namespace vexlo
