// Takes the files the player plays apart into their pictures, as the bytes
// arrive (a backup file may still be growing):
//   - a recording of the client's recorders (.qzr): the 90-byte head, then
//     frame records (flag word, fields, checksum, marker, JPEG) up to the index;
//   - a backup file (.dvr): the device's recorded frames as it sends them, each
//     a frame header (new or flag form, the form of the first header) and the
//     JPEG it announces.
// Pure: it keeps only the bytes of a frame not yet complete and the frame list
// (offset, size and time of each picture).
#pragma once

#include "liveview/frame_header_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlo::player {

enum class MediaKind { Unknown, Recording, Backup };

struct MediaFrame {
    uint64_t offset = 0; // of the JPEG in the file
    uint32_t size = 0;
    uint32_t timeMs = 0; // the frame's time stamp (0 when it carries none)
    uint64_t playMs = 0; // where the frame stands in the playback (the first at 0)
};

// The pause between two frames: the difference of their time stamps, or a
// frame rate of 25 where the stamps say nothing useful.
uint32_t FrameGapMs(const MediaFrame &a, const MediaFrame &b);

// A picture larger than this is taken for damage.
inline constexpr uint32_t kMaxMediaPicture = 4u << 20;

class CMediaScanner {
public:
    CMediaScanner();

    // Feeds the next bytes of the file.
    void Feed(const char *bytes, size_t size);

    MediaKind Kind() const { return m_kind; }
    // The bytes are of no form we know (or damaged where nothing follows).
    bool Unreadable() const { return m_bUnreadable; }
    // A recording's frames have ended (its index follows), or the data broke off.
    bool Ended() const { return m_bEnded; }
    const std::vector<MediaFrame> &Frames() const { return m_frames; }
    uint64_t BytesFed() const { return m_qwBase + m_pending.size(); }

private:
    void Detect();
    // One frame from the front of the pending bytes: the bytes it spans, 0 when
    // more are needed; sets m_bEnded when no frame can start here.
    size_t NextRecordingFrame();
    size_t NextBackupFrame();
    void AddFrame(uint64_t offset, uint32_t size, uint32_t timeMs);

    MediaKind m_kind = MediaKind::Unknown;
    bool m_bUnreadable = false;
    bool m_bEnded = false;
    CFrameHeaderParser m_parser; // Decode only: no effects
    std::string m_pending; // bytes not yet taken, from file offset m_qwBase
    uint64_t m_qwBase = 0;
    std::vector<MediaFrame> m_frames;
};

} // namespace vexlo::player
