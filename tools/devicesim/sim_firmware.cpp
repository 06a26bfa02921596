/*
 * Records the device's side of firmware upgrades: each part received, counters of cancels and
 * keep-alive connections, a version override, and switches that drop or fail chunks, cut a stream
 * or withhold its reply. Chunk, StreamPart and KeepAlive run on connection threads and hold
 * m_mutex only around state changes, never across a send or receive. Control reads and sets the
 * same state through text words, and RegisterFirmwareCommands wires the request paths to the
 * device's FirmwareState.
 */
#include "sim_firmware.h"

#include "sim_device.h"

#include <cstdio>
#include <sstream>

namespace devicesim {
namespace {

constexpr std::string_view kOkReply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The pair's value as a number, or -1 when the pair is missing or ParseNumber rejects it.
long NumberParam(const HttpRequest &request, std::string_view key)
{
    long value = 0;
    const auto text = request.Param(key);
    return text && ParseNumber(*text, value) ? value : -1;
}

} // namespace

void FirmwareState::SetVersion(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_bHasVersion = true;
    m_strVersion = std::move(text);
}

// The override from SetVersion or the control word "version" once either has run, else the model's
// firmware text.
std::string FirmwareState::Version(std::string_view modelFirmware) const
{
    std::lock_guard lock(m_mutex);
    return m_bHasVersion ? m_strVersion : std::string(modelFirmware);
}

void FirmwareState::Chunk(const HttpRequest &request, StreamIo &io)
{
    const auto upgrade = request.Param("Upgrade");
    int status = 200;
    {
        std::lock_guard lock(m_mutex);
        // A cancel closes the open part, so the next bare chunk opens a fresh one instead of
        // appending.
        if (upgrade == "Cancel") {
            ++m_iCancels;
            m_bChunkPartOpen = false;
        } else {
            // Every non-cancel chunk is counted, answered or not, so dropchunk and statuschunk
            // count from 1 since the last reset; dropchunk 0 never matches.
            const int number = ++m_iChunks;
            // A chunk opens a new part on "Upgrade=Start" or when no part is open, so a bare chunk
            // after a finished or cancelled part starts a new part.
            const bool opens = upgrade == "Start" || !m_bChunkPartOpen;
            // A dropped chunk is read and never answered; the one that brings
            // its part to the announced size is taken first, as a device that
            // flashes a part as soon as it is whole and drops the line does.
            const bool drop = number == m_iDropChunk;
            if (drop) {
                // For the dropped chunk, take FileSize 1000 with 600 bytes held. A 400-byte body
                // reaches 1000, so it is stored and then left unanswered. A 300-byte body reaches
                // only 900, so it is discarded unstored and unanswered. An unknown or non-positive
                // size always discards.
                const long size = opens ? NumberParam(request, "FileSize") : m_parts.back().fileSize;
                const size_t have = opens ? 0 : m_parts.back().data.size();
                if (size <= 0 || have + request.body.size() < static_cast<size_t>(size))
                    return;
            }
            // A status override skips storing the body: the client sees the error and the part is
            // unchanged.
            if (number == m_iStatusChunk)
                status = m_iStatusChunkStatus;
            if (status == 200) {
                if (opens) {
                    ReceivedPart part;
                    part.fileSize = NumberParam(request, "FileSize");
                    m_parts.push_back(std::move(part));
                    m_bChunkPartOpen = true;
                }
                ReceivedPart &part = m_parts.back();
                if (const auto type = request.Param("Type"))
                    part.type = *type;
                part.data += request.body;
                part.chunks.push_back(request.body.size());
                if (upgrade == "Finished") {
                    part.finished = true;
                    part.reboot = request.Param("Reboot") == "1";
                    m_bChunkPartOpen = false;
                }
            }
            if (drop)
                return;
        }
    }
    io.send("HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void FirmwareState::StreamPart(const HttpRequest &request, StreamIo &io)
{
    size_t index;
    long fileSize;
    {
        std::lock_guard lock(m_mutex);
        // The part is pushed before any data arrives, so a cut or abandoned stream still appears
        // in Parts with its short data. Its index is kept because the lock is released between
        // reads.
        ReceivedPart part;
        part.streamed = true;
        part.fileSize = NumberParam(request, "FILESIZE");
        part.type = request.Param("Type").value_or("");
        part.reboot = request.Param("REBOOT") == "1";
        m_parts.push_back(std::move(part));
        index = m_parts.size() - 1;
        fileSize = m_parts.back().fileSize;
    }
    std::string buffer = std::move(io.pending);
    for (;;) {
        bool drop = false;
        {
            std::lock_guard lock(m_mutex);
            std::string &data = m_parts[index].data;
            // Only what the part still lacks is taken, and bytes past FILESIZE are ignored. A
            // FILESIZE of 0, or one that is missing or unparsable, takes nothing and goes straight
            // to the reply.
            const size_t wanted = fileSize > 0 ? static_cast<size_t>(fileSize) - data.size() : 0;
            size_t take = std::min(buffer.size(), wanted);
            // The drop byte counts across all streamed parts since the reset and triggers on
            // reaching it exactly. Example: 1000 bytes were streamed earlier, dropbyte is 1500 and
            // 800 new bytes arrive; 500 of them are kept, and the handler returns without a reply.
            if (m_lDropByte >= 0 && m_lStreamBytes + static_cast<long>(take) >= m_lDropByte) {
                take = static_cast<size_t>(m_lDropByte - m_lStreamBytes);
                drop = true;
            }
            data.append(buffer, 0, take);
            m_lStreamBytes += static_cast<long>(take);
            if (drop)
                return; // the connection closes mid-part
            if (data.size() >= static_cast<size_t>(std::max(fileSize, 0L)))
                break;
        }
        buffer.clear();
        if (!io.receive(buffer))
            return; // the client went away before the part was whole
    }
    bool noReply;
    {
        std::lock_guard lock(m_mutex);
        noReply = m_bNoReply;
    }
    // With noreply set, the connection is read until the client closes it, and nothing is sent.
    if (noReply) {
        std::string scratch;
        while (io.receive(scratch))
            scratch.clear();
        return;
    }
    io.send(kOkReply);
}

// The open count rises while the client holds the connection and falls once receive fails. Reset
// leaves this count alone, since these connections still decrement it when they end.
void FirmwareState::KeepAlive(StreamIo &io)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_iKeepAlivesOpen;
        ++m_iKeepAlivesTotal;
    }
    std::string scratch;
    while (io.receive(scratch))
        scratch.clear();
    std::lock_guard lock(m_mutex);
    --m_iKeepAlivesOpen;
}

void FirmwareState::CountCancel()
{
    std::lock_guard lock(m_mutex);
    ++m_iCancels;
}

std::vector<ReceivedPart> FirmwareState::Parts() const
{
    std::lock_guard lock(m_mutex);
    return m_parts;
}

int FirmwareState::Cancels() const
{
    std::lock_guard lock(m_mutex);
    return m_iCancels;
}

int FirmwareState::KeepAlivesOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_iKeepAlivesOpen;
}

int FirmwareState::KeepAlivesTotal() const
{
    std::lock_guard lock(m_mutex);
    return m_iKeepAlivesTotal;
}

// Holds m_mutex for the whole command, so each answer reflects one consistent state.
std::string FirmwareState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    in >> word;
    std::lock_guard lock(m_mutex);
    if (word == "parts") {
        std::string out = std::to_string(m_parts.size());
        for (const ReceivedPart &p : m_parts) {
            char hash[24];
            // Each part is shown as its type ("-" when none), then bytes received over FileSize,
            // then a 16-hex-digit Fnv1a hash of its data. ":reboot" and ":cut" follow when they
            // apply, and ":cut" means fewer bytes than announced.
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(p.data)));
            out += " " + (p.type.empty() ? std::string("-") : p.type) + ":" + std::to_string(p.data.size()) + "/" +
                   std::to_string(p.fileSize) + ":" + hash + (p.reboot ? ":reboot" : "") +
                   (static_cast<long>(p.data.size()) < p.fileSize ? ":cut" : "");
        }
        return out;
    }
    if (word == "cancels")
        return std::to_string(m_iCancels);
    if (word == "keepalive")
        return std::to_string(m_iKeepAlivesOpen) + " " + std::to_string(m_iKeepAlivesTotal);
    if (word == "version") {
        std::string text;
        std::getline(in >> std::ws, text);
        m_bHasVersion = true;
        m_strVersion = text;
        return "OK";
    }
    if (word == "noreply") {
        int on = 0;
        if (!(in >> on))
            return "ERR noreply 0|1";
        m_bNoReply = on != 0;
        return "OK";
    }
    if (word == "dropchunk") {
        if (!(in >> m_iDropChunk))
            return "ERR dropchunk <n>";
        return "OK";
    }
    if (word == "statuschunk") {
        if (!(in >> m_iStatusChunk >> m_iStatusChunkStatus))
            return "ERR statuschunk <n> <status>";
        return "OK";
    }
    if (word == "dropbyte") {
        if (!(in >> m_lDropByte))
            return "ERR dropbyte <n>";
        return "OK";
    }
    // Clears faults and counters but not m_iKeepAlivesOpen or the version override.
    if (word == "reset") {
        m_parts.clear();
        m_bChunkPartOpen = false;
        m_iChunks = m_iCancels = m_iKeepAlivesTotal = 0;
        m_lStreamBytes = 0;
        m_iDropChunk = m_iStatusChunk = m_iStatusChunkStatus = 0;
        m_lDropByte = -1;
        m_bNoReply = false;
        return "OK";
    }
    return "ERR unknown firmware word " + word;
}

// The chunk and stream paths use RegisterStream and get the connection's StreamIo, since they may
// withhold a reply or keep reading. Version and cancel are plain request/reply handlers.
void RegisterFirmwareCommands(Device &device)
{
    device.Register("/GetVersion.cgi", [](Device &d, const HttpRequest &) {
        return HttpReply{200, d.Firmware().Version(d.Profile().firmware), "text/plain"};
    });
    device.Register("/CancelUPFW.cgi", [](Device &d, const HttpRequest &) {
        d.Firmware().CountCancel();
        return HttpReply{};
    });
    device.RegisterStream("/UpgradeFW.cgi",
                          [](Device &d, const HttpRequest &request, StreamIo &io) { d.Firmware().Chunk(request, io); });
    device.RegisterStream("/UpgradeFW2.cgi", [](Device &d, const HttpRequest &request, StreamIo &io) {
        d.Firmware().StreamPart(request, io);
    });
}

} // namespace devicesim
