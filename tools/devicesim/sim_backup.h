// The device's recorded events and network backup:
// A device of a model starts with 60 recorded events of every kind (manual,
// timer, alarm and motion on its channels, system) and backup data of its own
// frames: ten seconds at 25 a second (50 pictures of the moving pattern going
// round), each a frame header of the device's form and a JPEG picture of the
// live picture's size, as the recorder stores them, so that a downloaded file
// plays. The control port replaces both.
// - /GetSearchList.cgi pages through a set of recorded events, newest first:
//   STATE=LAST starts a search, STATE=PREV gives the next page; HDD picks
//   nothing here (every disk holds the same events); TYPE 8 lists every event,
//   3 manual, 15 system, 0 alarm, 1 motion (no TYPE: every event). A reply:
//   2 bytes 0, u16 LE count << 4, 16-byte records (code at 7, time at 8-13).
// - /NetworkBk.cgi answers on the connection, without a reply header, with a
//   block stream ({u32 LE length, u32 LE type} + data for type 3) played from a
//   script; the data bytes sent are counted (and made again when asked for)
//   so tests compare the client's file.
// - /CancelNB.cgi is counted and ends an endless stream.
//
// Control port:
//   search events=<n> [codes=<c1:c2:...>] [page=<n>] [declare=<n>]
//       n events (codes taken round from the list; default 48), newest first,
//       page records per reply (default 10); declare: every reply claims this
//       many records whatever it holds
//   search                      -> "<requests> <target of the last one>"
//   backup bytes=<n> [block=<n>]  data of n bytes in blocks (default 2048), then end
//   backup frames [block=<n>]      the device's recorded frames in blocks, then end
//                                  (what a device starts with)
//   backup script=<items> [trickle=<ms>]  items, comma-separated:
//       d<n>      a data block of n bytes     t<type>:<len>  a bare header
//       end       end block                   abort          abort block
//       drop      close the connection        pause<ms>      silence
//       cut<n>    a data header of n, then half the data, then close
//       raw<n>    n data bytes without a header (after t3:<len>: a block in parts)
//       endless   2048-byte data blocks until /CancelNB.cgi or the client goes
//     trickle: every byte sent alone, with this pause after it
//   backup sent                 -> "<data bytes> <fnv1a-64 hex> <cancels>"
#pragma once

#include "sim_http.h"
#include "sim_profiles.h"
#include "sim_stream.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

class Device;

struct SimRecordEvent {
    uint8_t code = 48;
    uint8_t year = 26, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class BackupState {
public:
    explicit BackupState(const ModelProfile &profile);

    HttpReply SearchList(const HttpRequest &request);
    void NetworkBk(const HttpRequest &request, StreamIo &io);
    HttpReply CancelNB();

    std::string Control(std::string_view words);

    // The device's recorded frames (built once, on first use).
    const std::string &RecordedFrames();

    // The data bytes of the last /NetworkBk.cgi stream (all of them).
    std::string SentData() const;
    int Cancels() const { return m_iCancels.load(); }
    int SearchRequests() const;

    // The byte at `offset` of the generated data the device sends.
    static uint8_t DataByte(uint64_t offset)
    {
        return static_cast<uint8_t>((offset * 131 + (offset >> 11) + (offset >> 19)) & 0xFF);
    }
    // In-process tests: the data bytes the streams send from now on, repeated
    // as needed (recorded frames for a player to play); empty: the generated data.
    void SetData(std::string bytes);

private:
    // The byte at `offset` of the data a stream sends from `source`.
    static char StreamByte(const std::string &source, uint64_t offset)
    {
        return source.empty() ? static_cast<char>(DataByte(offset)) : source[offset % source.size()];
    }

    const ModelProfile m_profile;
    std::once_flag m_framesBuilt;
    std::string m_strFrames; // RecordedFrames; written once under m_framesBuilt
    mutable std::mutex m_mutex;
    std::vector<SimRecordEvent> m_events; // newest first
    size_t m_uPage = 10;
    int m_iDeclare = -1;
    size_t m_uCursor = 0;     // next event of the running search
    int m_iSearchRequests = 0;
    std::string m_strLastSearch;
    std::string m_strScript = "frames";
    uint64_t m_uBytes = 4096;
    uint32_t m_uBlock = 2048;
    int m_iTrickleMs = -1;
    // The last stream's data: its first m_uSentBytes bytes of the data the
    // stream sends (its source, "" = generated), made again when asked for.
    std::string m_strSentSource;
    uint64_t m_uSentBytes = 0;
    uint64_t m_uSentHash = 1469598103934665603ull; // FNV-1a 64 of those bytes
    uint64_t m_uStreams = 0; // /NetworkBk.cgi streams begun; the last one records what it sends
    std::string m_strData; // SetData's bytes ("" = generated)
    std::atomic<int> m_iCancels{0};
    std::atomic<bool> m_bCancel{false};
};

void RegisterBackupCommands(Device &device);

} // namespace devicesim
