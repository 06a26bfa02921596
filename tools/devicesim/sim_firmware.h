// The device's side of the firmware upgrade:
// - /GetVersion.cgi answers the version text (the model's firmware unless set);
// - /Getvideo.cgi with "Fake=1" is the upload's keep-alive: held open, nothing
//   sent, until the client closes it;
// - /UpgradeFW.cgi chunk commands: "Upgrade=Start" (with "FileSize" and maybe
//   "Type") opens a part with its body, bare commands append their bodies,
//   "Upgrade=Finished" (with "Type", maybe "Reboot=1") closes it; a part whose
//   bytes reach its FileSize is complete; "Upgrade=Cancel" counts a cancel;
// - /UpgradeFW2.cgi: one part per connection: FILESIZE raw bytes after the
//   header, then "HTTP/1.1 200 OK" and close;
// - /CancelUPFW.cgi counts a cancel.
// Every part received is kept in arrival order with its bytes.
//
// Control port: "firmware <words>":
//   parts               "<n> <type>:<received>/<filesize>:<fnv64>[:reboot][:cut] ..."
//   cancels             the cancel requests received (both kinds)
//   keepalive           "<open> <total>" keep-alive connections
//   version <text>      the /GetVersion.cgi body
//   dropchunk <n>       the n-th chunk command (from 1, since the reset) is read
//                       and its connection closed without a reply; a chunk that
//                       brings its part to its FileSize is taken first (a
//                       device flashes a whole part and may drop the line)
//   statuschunk <n> <s> the n-th chunk command is answered with status s
//   dropbyte <n>        the stream connection closes once n data bytes of all
//                       streamed parts (since the reset) have arrived
//   noreply 0|1         after a streamed part: no answer, held until the client closes
//   reset               forget parts, counts (not the open keep-alives) and faults
#pragma once

#include "sim_http.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

class Device;
struct StreamIo;

struct ReceivedPart {
    bool streamed = false;   // /UpgradeFW2.cgi, else chunk commands
    std::string type;        // the Type value as sent; empty when none came
    long fileSize = 0;       // FileSize / FILESIZE as announced
    std::string data;        // the bytes received, in order
    std::vector<size_t> chunks; // body length of each chunk command
    bool reboot = false;     // "Reboot=1" or "REBOOT=1" came with it
    bool finished = false;   // chunk commands: "Upgrade=Finished" came
};

class FirmwareState {
public:
    void SetVersion(std::string text);
    std::string Version(std::string_view modelFirmware) const;

    // One chunk command on its connection; answers or drops it.
    void Chunk(const HttpRequest &request, StreamIo &io);
    // One streamed part on its connection.
    void StreamPart(const HttpRequest &request, StreamIo &io);
    // The keep-alive connection, until the client closes it.
    void KeepAlive(StreamIo &io);
    void CountCancel();

    std::vector<ReceivedPart> Parts() const;
    int Cancels() const;
    int KeepAlivesOpen() const;
    int KeepAlivesTotal() const;
    std::string Control(std::string_view words);

private:
    mutable std::mutex m_mutex;
    std::vector<ReceivedPart> m_parts;
    bool m_bChunkPartOpen = false; // the last part takes bare chunks
    int m_iChunks = 0;
    int m_iCancels = 0;
    int m_iKeepAlivesOpen = 0;
    int m_iKeepAlivesTotal = 0;
    long m_lStreamBytes = 0;
    bool m_bHasVersion = false;
    std::string m_strVersion;
    // Faults.
    int m_iDropChunk = 0;
    int m_iStatusChunk = 0;
    int m_iStatusChunkStatus = 0;
    long m_lDropByte = -1;
    bool m_bNoReply = false;
};

void RegisterFirmwareCommands(Device &device);

} // namespace devicesim
