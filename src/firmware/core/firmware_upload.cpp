/*
 * Sends firmware to a device over one of four roads, and supplies the upgrade window's small
 * decisions around the upload. Each public road function first turns its parts or image into an
 * UploadPlan, then hands the plan to RunChunked or RunStream. The plan lists string views into the
 * caller's data together with the type texts and numbers the road sends, so it must not outlive
 * that firmware. Both runners open a KeepAlive first, report through UpgradeReport, and check
 * `stop` before every part and chunk. The remaining functions choose the road, build the cancel
 * and version requests, and build the hashed confirmation text shown before anything is sent.
 */
#include "firmware/core/firmware_upload.h"

#include "core/trace_log.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "platform/sync.h"
#include "platform/bytes.h"
#include "platform/timings.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

namespace vexlo {
namespace {

// Bytes per chunk command on the chunked road and per socket write on the stream road.
constexpr uint32_t kChunkedBytes = 900;
constexpr uint32_t kStreamBytes = 1300;
// The receive buffer requested only for the keep-alive of the parts stream road.
constexpr int kPartsKeepAliveReceiveBuffer = 2048;
// Room for the reply read after each streamed part; what arrives is discarded.
constexpr int kStreamReplyBytes = 512;

// One part or record as a road sends it.
struct UploadItem {
    std::string_view data;
    int streamType = 0;          // the stream header's Type
    std::string chunkType;       // the chunk commands' Type
    bool typeOnStart = false;    // part roads also name the type in "Start"
};

struct UploadPlan {
    std::vector<UploadItem> items;
    uint64_t progressTotal = 0;
    bool image = false;
};

UploadPlan PlanParts(const FirmwareParts &parts)
{
    UploadPlan plan;
    // Part roads send the row both as the stream Type number and as its decimal text, so row 7
    // goes out as 7 and as "7".
    for (const FirmwarePart &p : parts.parts)
        plan.items.push_back({p.data, p.row, std::to_string(p.row), true});
    plan.progressTotal = parts.totalBytes;
    return plan;
}

UploadPlan PlanImage(const FirmwareImage &image)
{
    UploadPlan plan;
    plan.image = true;
    // Here the stream Type numbers (Boot 1, Kernel 0, Html 2) differ from the file's type numbers
    // (0, 1, 4), and the chunk Type is the part's name. Records stay in file order.
    for (const FirmwareRecord &r : image.records) {
        switch (r.type) {
        case FirmwarePartType::Boot: plan.items.push_back({r.data, 1, "BOOT", false}); break;
        case FirmwarePartType::Kernel: plan.items.push_back({r.data, 0, "KERNEL", false}); break;
        case FirmwarePartType::Html: plan.items.push_back({r.data, 2, "HTML", false}); break;
        }
    }
    // The image total is the file size with the record words included, while only data bytes are
    // ever counted as sent.
    plan.progressTotal = image.fileSize;
    return plan;
}

int Percent(uint64_t sent, uint64_t total)
{
    // Percent of bytes sent, capped at 100, and 0 for an empty total; for example, 450 of 1800
    // gives 25.
    return total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(sent * 100 / total, 100));
}

void NoteNoReboot(const UploadPlan &plan, bool chunked)
{
    if (plan.items.empty())
        return;
    const size_t last = plan.items.back().data.size();
    // The reboot request rides only on a Finished command (chunked road) or on a part header
    // (stream road). An empty last part sends nothing at all, and a chunked last part of at most
    // 900 bytes is a single chunk that goes out as Start, so neither asks for a reboot; this only
    // writes that to the trace.
    if (last == 0 || (chunked && last <= kChunkedBytes))
        DebugTraceLine("Firmware upload: the last part (" + std::to_string(last) +
                       " bytes) carries no reboot request");
}

// The raw request header of the keep-alive and the stream parts.
std::string RawHeader(const std::string &target, const UpgradeTarget &device)
{
    return BuildRequestHeader(target, std::nullopt, device.localAddress);
}

// The keep-alive connection: opened first, never read, closed with the road.
class KeepAlive {
public:
    bool Open(const UpgradeTarget &device, bool smallReceiveBuffer, std::stop_token stop)
    {
        // The session id is pasted into the request target, so an id that cannot stand in a
        // request line refuses the connection, and the road ends as StartFailed.
        if (!IsRequestLineText(device.sessionId))
            return false;
        m_socket.SetStopToken(stop);
        try {
            m_socket.Create();
            if (smallReceiveBuffer)
                m_socket.SetReceiveBufferSize(kPartsKeepAliveReceiveBuffer);
            m_socket.Connect(SocketAddress(device.address.c_str(), device.port));
            const std::string header = RawHeader("/Getvideo.cgi?Cookie=" + device.sessionId + "&Fake=1", device);
            // Only the header is sent. The socket is never read and lives as long as this object,
            // which each runner keeps on its stack for the whole road.
            m_socket.SendAll(header.data(), static_cast<int>(header.size()), Ms(Timing::UpgradeKeepAliveSendTimeout));
        } catch (const CBlockingSocketException &) {
            m_socket.CloseNoThrow();
            return false;
        }
        return true;
    }

private:
    CBlockingSocket m_socket;
};

UpgradeOutcome RunChunked(const UploadPlan &plan, const UpgradeTarget &device, UpgradeReport &report,
                          std::stop_token stop)
{
    KeepAlive keepAlive;
    // A keep-alive that failed because of a stop reports Stopped rather than StartFailed, so the
    // window shows nothing.
    if (!keepAlive.Open(device, false, stop))
        return stop.stop_requested() ? UpgradeOutcome::Stopped : UpgradeOutcome::StartFailed;
    if (!plan.image)
        report.DisableUpgrade();
    NoteNoReboot(plan, true);
    const uint32_t timeoutMs = Ms(Timing::UpgradeCommandTimeout);
    uint64_t sent = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (stop.stop_requested())
            return UpgradeOutcome::Stopped;
        const UploadItem &item = plan.items[i];
        const bool lastItem = i + 1 == plan.items.size();
        if (plan.image)
            report.DisableUpgrade();
        const uint64_t size = item.data.size();
        // The chunk count is rounded up: 2000 bytes give 3 chunks of 900, 900 and 200, while an
        // empty part gives 0 chunks and sends no command.
        const uint64_t chunks = (size + kChunkedBytes - 1) / kChunkedBytes;
        uint64_t offset = 0;
        for (uint64_t k = 0; k < chunks; ++k) {
            if (stop.stop_requested())
                return UpgradeOutcome::Stopped;
            const size_t length = static_cast<size_t>(std::min<uint64_t>(kChunkedBytes, size - offset));
            CgiRequest request(kCgiUpgradeFW);
            // The first chunk carries Start and the size, the last carries Finished and the type,
            // and middle chunks carry only the cookie. A part of a single chunk takes the Start
            // branch and never sends Finished.
            if (k == 0) {
                request.AddParam("Upgrade", "Start");
                // The readers cap part sizes at INT32_MAX, so this cast keeps the value.
                request.AddIntParam("FileSize", static_cast<int32_t>(size));
                if (item.typeOnStart)
                    request.AddParam("Type", item.chunkType);
            } else if (k + 1 == chunks) {
                request.AddParam("Upgrade", "Finished");
                request.AddParam("Type", item.chunkType);
                if (lastItem)
                    request.AddParam("Reboot", "1");
            }
            if (!device.sessionId.empty())
                request.AddParam("Cookie", device.sessionId);
            int status = 0;
            // A request that fails its own validity check counts as a failed send, with no
            // exchange at all.
            const int ok = request.IsValid() &&
                           TruneSendCommand(kCgiUpgradeFW, request.GetRequestBuffer(), item.data.data() + offset,
                                            length, &status, {}, nullptr, timeoutMs, timeoutMs, stop);
            if (!ok) {
                if (stop.stop_requested())
                    return UpgradeOutcome::Stopped;
                // The only tolerated failure is a break on a part's last chunk with status 0 and a
                // valid request; a failure on any earlier chunk, or with a non-zero status, fails
                // the road.
                if (k + 1 != chunks || status != 0 || !request.IsValid())
                    return UpgradeOutcome::UploadFailed;
                // Devices drop the connection when they start flashing: the
                // part counts as delivered.
                DebugTraceLine("Firmware upload: the last chunk of a part broke off; counted as delivered");
            }
            offset += length;
            sent += length;
            // Progress is reported after every chunk and counts data bytes only.
            report.Progress(Percent(sent, plan.progressTotal));
        }
    }
    return UpgradeOutcome::Completed;
}

UpgradeOutcome RunStream(const UploadPlan &plan, const UpgradeTarget &device, UpgradeReport &report,
                         std::stop_token stop)
{
    // A failure on the image stream road keeps the window open (ImageStreamFailed), while on the
    // parts road it closes the window (UploadFailed), as UpgradeEndingFor maps them.
    const UpgradeOutcome failed = plan.image ? UpgradeOutcome::ImageStreamFailed : UpgradeOutcome::UploadFailed;
    const uint32_t sendTimeoutMs =
        Ms(plan.image ? Timing::UpgradeImageStreamSendTimeout : Timing::UpgradePartsStreamSendTimeout);
    const uint32_t headerPauseMs = Ms(plan.image ? Timing::UpgradeImageHeaderPause : Timing::UpgradePartsHeaderPause);

    KeepAlive keepAlive;
    // Parts roads ask for the small receive buffer; image roads instead pause after the keep-alive
    // before the first part, and a stop during that pause ends the road.
    if (!keepAlive.Open(device, !plan.image, stop))
        return stop.stop_requested() ? UpgradeOutcome::Stopped : UpgradeOutcome::StartFailed;
    if (plan.image && !SleepFor(Ms(Timing::UpgradeImageKeepAlivePause), stop))
        return UpgradeOutcome::Stopped;
    if (!plan.image)
        report.DisableUpgrade();
    NoteNoReboot(plan, false);
    uint64_t sent = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (stop.stop_requested())
            return UpgradeOutcome::Stopped;
        const UploadItem &item = plan.items[i];
        if (plan.image)
            report.DisableUpgrade();
        // An empty part is skipped without opening a connection; if it is the last part, the
        // REBOOT query is never sent.
        if (item.data.empty())
            continue; // nothing to send: the part counts as sent
        CBlockingSocket part;
        part.SetStopToken(stop);
        try {
            part.Create();
            part.Connect(SocketAddress(device.address.c_str(), device.port));
            // FILESIZE is the part's byte count, and only the last item adds REBOOT=1, for example
            // Cookie=S&FILESIZE=1300&Type=0&REBOOT=1.
            std::string query = "Cookie=" + device.sessionId + "&FILESIZE=" + std::to_string(item.data.size()) +
                                "&Type=" + std::to_string(item.streamType);
            if (i + 1 == plan.items.size())
                query += "&REBOOT=1";
            const std::string header = RawHeader("/UpgradeFW2.cgi?" + query, device);
            part.SendAll(header.data(), static_cast<int>(header.size()), sendTimeoutMs);
            // A pause between the header and the data; a stop during it ends the road.
            if (!SleepFor(headerPauseMs, stop))
                return UpgradeOutcome::Stopped;
            for (size_t offset = 0; offset < item.data.size();) {
                if (stop.stop_requested())
                    return UpgradeOutcome::Stopped;
                // The data goes out in writes of at most 1300 bytes, with progress reported after
                // each write.
                const size_t length = std::min<size_t>(kStreamBytes, item.data.size() - offset);
                part.SendAll(item.data.data() + offset, static_cast<int>(length), sendTimeoutMs);
                offset += length;
                sent += length;
                report.Progress(Percent(sent, plan.progressTotal));
            }
            // What the device answers is not looked at, and its silence is
            // taken as its way. A connection it ended without any answer means
            // it did not take the whole part (it stops reading and closes when
            // it fails), so the upload failed.
            std::array<char, kStreamReplyBytes> reply;
            bool silent = false;
            // Any answer, or a receive reported as silent, lets the road go on to the next part;
            // only a negative result that is not marked silent fails the road.
            const int answer = part.Receive(reply.data(), static_cast<int>(reply.size()),
                                            Ms(Timing::UpgradeStreamReplyWait), &silent);
            if (stop.stop_requested())
                return UpgradeOutcome::Stopped;
            if (answer < 0 && !silent)
                return failed;
        } catch (const CBlockingSocketException &) {
            // A socket error in the connect, the header, the data or the reply fails the road
            // unless a stop caused it.
            return stop.stop_requested() ? UpgradeOutcome::Stopped : failed;
        }
    }
    return UpgradeOutcome::Completed;
}

} // namespace

UpgradeRoad ChooseUpgradeRoad(ModelFamily family, std::string_view firmware)
{
    switch (family) {
    case ModelFamily::B:
        // Any CompareVersion result other than 2 picks the stream road, for family B here and
        // family A below.
        return CompareVersion("1013", firmware) != 2 ? UpgradeRoad::ImageStream : UpgradeRoad::ImageChunked;
    case ModelFamily::C:
    case ModelFamily::D: return UpgradeRoad::ImageChunked;
    case ModelFamily::A:
        return CompareVersion("1070", firmware) != 2 ? UpgradeRoad::PartsStream : UpgradeRoad::PartsChunked;
    case ModelFamily::None: break;
    }
    return UpgradeRoad::None;
}

bool IsImageRoad(UpgradeRoad road)
{
    return road == UpgradeRoad::ImageStream || road == UpgradeRoad::ImageChunked;
}

bool IsStreamRoad(UpgradeRoad road)
{
    return road == UpgradeRoad::ImageStream || road == UpgradeRoad::PartsStream;
}

UpgradeTarget UpgradeTargetFor(std::string address, uint16_t port, std::string sessionId)
{
    UpgradeTarget target;
    target.address = std::move(address);
    target.port = port;
    target.sessionId = std::move(sessionId);
    target.localAddress = g_strLocalAddress.Get();
    return target;
}

UpgradeEnding UpgradeEndingFor(UpgradeOutcome outcome)
{
    switch (outcome) {
    case UpgradeOutcome::Completed: return {kTextOverwriteFlash, true};
    case UpgradeOutcome::StartFailed: return {kTextUpgradeError, false};
    case UpgradeOutcome::UploadFailed: return {kTextUpgradeError, true};
    case UpgradeOutcome::ImageStreamFailed: return {kTextUpgradeError, false};
    case UpgradeOutcome::Stopped: break;
    }
    return {};
}

UpgradeOutcome UpgradeChunkedThread(const FirmwareParts &parts, const UpgradeTarget &target, UpgradeReport &report,
                                    std::stop_token stop)
{
    return RunChunked(PlanParts(parts), target, report, stop);
}

UpgradeOutcome UpgradeStreamThread(const FirmwareParts &parts, const UpgradeTarget &target, UpgradeReport &report,
                                   std::stop_token stop)
{
    return RunStream(PlanParts(parts), target, report, stop);
}

UpgradeOutcome UpgradeImageChunkedThread(const FirmwareImage &image, const UpgradeTarget &target,
                                         UpgradeReport &report, std::stop_token stop)
{
    return RunChunked(PlanImage(image), target, report, stop);
}

UpgradeOutcome UpgradeImageStreamThread(const FirmwareImage &image, const UpgradeTarget &target,
                                        UpgradeReport &report, std::stop_token stop)
{
    return RunStream(PlanImage(image), target, report, stop);
}

void SendUpgradeCancel(UpgradeRoad road, const std::string &sessionId, std::stop_token stop)
{
    if (road == UpgradeRoad::None)
        return;
    // Stream roads cancel with their own command and no Upgrade parameter; chunked roads reuse the
    // upgrade command with Upgrade=Cancel. The cookie is added after either.
    CgiRequest request(IsStreamRoad(road) ? kCgiCancelUPFW : kCgiUpgradeFW);
    if (!IsStreamRoad(road))
        request.AddParam("Upgrade", "Cancel");
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    if (!request.IsValid())
        return;
    const uint32_t timeoutMs = Ms(Timing::UpgradeCommandTimeout);
    // No reply buffer or status is passed and the result is dropped, so the cancel is sent once
    // and never retried.
    TruneSendCommand(request.GetCommand(), request.GetRequestBuffer(), nullptr, 0, nullptr, {}, nullptr, timeoutMs,
                     timeoutMs, stop);
}

std::optional<std::string> ReadDeviceVersion(const std::string &sessionId, std::stop_token stop)
{
    CgiRequest request(kCgiGetVersion);
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    if (!request.IsValid())
        return std::nullopt;
    // The reply buffer is the command channel's full size; the length reported back is then cut to
    // 1023 bytes and the text at its first NUL, so a reply with no NUL keeps all of those bytes.
    std::vector<uint8_t> reply(kCommandBufferBytes);
    size_t length = 0;
    const uint32_t timeoutMs = Ms(Timing::UpgradeCommandTimeout);
    if (!TruneSendCommand(request.GetCommand(), request.GetRequestBuffer(), nullptr, 0, nullptr, reply, &length,
                          timeoutMs, timeoutMs, stop))
        return std::nullopt;
    std::string text(reinterpret_cast<const char *>(reply.data()), std::min(length, kVersionTextMax));
    return text.substr(0, text.find('\0'));
}

std::string ImageVersionText(std::string_view firmware)
{
    std::string text;
    for (size_t i = 0; i < 4 && i < firmware.size() && firmware[i] != '\0'; ++i) {
        text += firmware[i];
        if (i < 3)
            text += '.';
    }
    return text;
}

std::string DefaultImagePath(const std::string &upgradeFWPath)
{
    return upgradeFWPath + "KERNEL.BIN";
}

std::string InitialImageFolder(const std::string &upgradeFWPath)
{
    // The setting reads back with a "/" added.
    return upgradeFWPath == "UnKnown" || upgradeFWPath == "UnKnown/" ? std::string() : upgradeFWPath;
}

std::string ImageFolderOf(const std::string &pickedFile)
{
    const size_t slash = pickedFile.rfind('/');
    // For example, /fw/new/KERNEL.BIN gives /fw/new/, to which DefaultImagePath can append
    // KERNEL.BIN directly.
    return slash == std::string::npos ? pickedFile : pickedFile.substr(0, slash + 1);
}

std::string PartFolderOf(const std::string &pickedFolder)
{
    std::string folder = pickedFolder;
    // Only one trailing slash is removed; LoadFirmwareParts adds its own "/" when it joins file
    // names.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace {

std::string HexOf(const QByteArray &digest)
{
    return digest.toHex().toStdString();
}

} // namespace

std::string Sha256Hex(std::string_view bytes)
{
    return HexOf(QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                          QCryptographicHash::Sha256));
}

std::vector<FirmwareFileLine> ImageFileLines(const std::string &path, const FirmwareImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const FirmwareRecord &r : image.records) {
        uint8_t word[kImageWordBytes];
        // Rebuilds each record's word from its size and type exactly as pass 1 read it. Because
        // pass 1 only accepts records that tile the file, hashing the words and data in order
        // hashes the file's own bytes.
        PutLe32(word, static_cast<uint32_t>(r.data.size() << 4) | static_cast<uint32_t>(r.type));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(word), sizeof word));
        hash.addData(QByteArrayView(r.data.data(), static_cast<qsizetype>(r.data.size())));
    }
    return {{path, image.fileSize, HexOf(hash.result())}};
}

std::vector<FirmwareFileLine> PartFileLines(const FirmwareParts &parts, PartTable table)
{
    std::vector<FirmwareFileLine> lines;
    for (const FirmwarePart &p : parts.parts)
        lines.push_back({PartFileName(table, p.row), p.data.size(), Sha256Hex(p.data)});
    return lines;
}

std::string UpgradeConfirmationText(const std::vector<FirmwareFileLine> &lines)
{
    std::string text = "The device's firmware will be replaced with:\n";
    for (const FirmwareFileLine &line : lines)
        text += "\n" + line.name + "\n" + std::to_string(line.size) + " bytes, SHA-256 " + line.sha256 + "\n";
    text += "\nUpgrade now?";
    return text;
}

} // namespace vexlo
