// The soak's device jobs: what the setup sheet's workers run beside the main
// window, run here on a thread of their own against the cycle's simulator,
// with the simulator's faults for them and a stop that may come mid-way:
//
// - the recorded-event list (/GetSearchList.cgi page by page);
// - the device's server log (/Getlog.cgi: its count, then page by page, with
//   pages held back, cut inside a record, refused, dropped or cut from a
//   chosen page on);
// - a network backup download (the block stream, with the simulator's block
//   faults: drops, cuts, aborts, pauses, stray headers, trickles, endless);
// - a firmware upgrade on one of the four roads (dropped chunk commands and
//   stream connections, refused chunks, a missing answer).
//
// Each job checks its own result where the result is certain (a complete
// backup is byte for byte what the simulator sent; a completed upgrade left
// every part whole on the device; the server log's list holds the device's
// records as far as they came, and its progress bar is cleared at every end)
// and hands its findings to the UI thread when joined: the client's faults
// apart from the harness's own (a control line the simulator did not answer
// as asked), which tell nothing about the client.
#pragma once

#include "backup/core/backup_download.h"
#include "backup/core/search_list_run.h"
#include "firmware/core/firmware_upload.h"
#include "net/cgi_channel.h"
#include "setup_core/page_context.h"
#include "setup_core/server_log.h"
#include "setup_core/sheet_progress.h"
#include "support/devicesim_process.h"
#include "support/temp_dir.h"

#include "sim_server_log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::test {

// How long the soak waits for each control answer: a slow answer on a loaded
// machine is no finding, so the wait is long (the watchdog's minute is longer).
constexpr uint32_t kSoakControlWaitMs = 30000;
// The most a backup download takes before the soak stops it.
constexpr uintmax_t kBackupMostBytes = 32u << 20;

enum class DeviceJobKind { SearchList, Backup, Firmware, ServerLog, Count };

inline const char *DeviceJobName(DeviceJobKind kind)
{
    switch (kind) {
    case DeviceJobKind::SearchList: return "event list";
    case DeviceJobKind::Backup: return "backup";
    case DeviceJobKind::Firmware: return "firmware upgrade";
    case DeviceJobKind::ServerLog: return "server log";
    case DeviceJobKind::Count: break;
    }
    return "?";
}

// What a job did, for the log and the figures.
struct DeviceJobOutcome {
    DeviceJobKind kind = DeviceJobKind::SearchList;
    std::string what;   // the settings it ran with
    std::string result; // how it ended
    bool stopped = false;  // ended by the stop
    bool complete = false; // ended with the whole of its work done
    std::vector<std::string> failures;        // the client's
    std::vector<std::string> harnessFailures; // the simulator's or the soak's
};

inline uint64_t Fnv1a64(std::string_view bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

inline std::string Hex64(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// One job on its own thread. The constructor chooses what it does from `seed`
// (so the UI thread's random sequence stays the run's) and starts it.
//
// `logSettled`: every earlier server-log fetch against this simulator ended
// with its last request answered. The device's pages follow a cursor that
// every page request moves, so a request of a fetch that gave up or was
// stopped may still reach the simulator during a later fetch and take a page
// from it; only a settled simulator promises the list in order.
class DeviceJob {
public:
    DeviceJob(DeviceJobKind kind, const DevicesimProcess &sim, uint64_t seed, bool logSettled = true)
        : m_sim(sim), m_rng(seed), m_bLogSettled(logSettled)
    {
        m_out.kind = kind;
        m_thread = std::jthread([this](std::stop_token stop) {
            switch (m_out.kind) {
            case DeviceJobKind::SearchList: SearchList(stop); break;
            case DeviceJobKind::Backup: Backup(stop); break;
            case DeviceJobKind::Firmware: Firmware(stop); break;
            case DeviceJobKind::ServerLog: ServerLog(stop); break;
            case DeviceJobKind::Count: break;
            }
            m_out.stopped = m_out.stopped || stop.stop_requested();
            m_bDone = true;
        });
    }
    ~DeviceJob() { Finish(); }
    DeviceJob(const DeviceJob &) = delete;
    DeviceJob &operator=(const DeviceJob &) = delete;

    bool Done() const { return m_bDone.load(); }
    void Stop() { m_thread.request_stop(); }
    // Joins the thread; the outcome is the job's from then on.
    const DeviceJobOutcome &Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_out;
    }

private:
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    template <size_t N> const char *PickOf(const char *const (&items)[N]) { return items[Between(0, N - 1)]; }

    void Fail(const std::string &what) { m_out.failures.push_back(std::string(DeviceJobName(m_out.kind)) + ": " + what); }
    void HarnessFail(const std::string &what)
    {
        m_out.harnessFailures.push_back(std::string(DeviceJobName(m_out.kind)) + ": " + what);
    }

    // A control line whose answer must be OK.
    void Control(const std::string &line)
    {
        const std::string answer = m_sim.Control(line, kSoakControlWaitMs);
        if (answer != "OK")
            HarnessFail("the simulator answered \"" + answer + "\" to \"" + line + "\"");
    }

    // A fault on `path` for the job's run (sometimes none), cleared after it.
    std::string SetFault(const std::string &path, std::initializer_list<const char *> faults)
    {
        const std::vector<const char *> list(faults);
        const int at = Between(0, static_cast<int>(list.size()) * 2 - 1); // half of the runs without a fault
        if (at >= static_cast<int>(list.size()))
            return {};
        Control("fault " + path + " " + list[static_cast<size_t>(at)]);
        return list[static_cast<size_t>(at)];
    }

    void SearchList(std::stop_token stop)
    {
        const int events = Between(0, 300);
        const int page = Between(1, 20);
        Control("search events=" + std::to_string(events) + " page=" + std::to_string(page));
        const std::string fault = SetFault("/GetSearchList.cgi", {"action=close", "action=silent", "status=500",
                                                                  "cut=9", "pieces=4 delay=200", "bodydelay=900",
                                                                  "announce=99999", "bodysize=2100", "extra=33"});
        const size_t max = static_cast<size_t>(Between(0, 400));
        std::optional<SearchListType> type;
        if (Between(0, 1))
            type = static_cast<SearchListType>(Between(0, static_cast<int>(SearchListType::Count) - 1));
        m_out.what = std::to_string(events) + " events by " + std::to_string(page) + ", max " + std::to_string(max) +
                     (fault.empty() ? "" : ", " + fault);
        ChannelCommandExchange commands;
        int progress = 0;
        const SearchListRun run =
            RunSearchList(commands, 0, type, max, stop, [&progress](int32_t, int32_t) { ++progress; });
        if (!fault.empty())
            Control("clear /GetSearchList.cgi");
        m_out.stopped = run.stopped;
        m_out.complete = !run.failed && !run.stopped;
        m_out.result = std::to_string(run.records.size()) + " records" + (run.failed ? ", failed" : "") +
                       (run.stopped ? ", stopped" : "");
        if (run.records.size() > max)
            Fail("the list holds " + std::to_string(run.records.size()) + " records, more than its maximum " +
                 std::to_string(max));
        if (run.stopped && !stop.stop_requested())
            Fail("the run reports a stop that nobody asked for");
    }

    void Backup(std::stop_token stop)
    {
        static const char *const kScripts[] = {
            "bytes=1",
            "bytes=70000 block=1000",
            "bytes=1500000 block=8192",
            "script=d3000,d100,end",
            "script=d5000,drop",
            "script=d2048,cut1000",
            "script=d100,abort",
            "script=end",
            "script=endless",
            "script=d4000,pause2500,d10,end",
            "script=t9:16,d100,end",
            "script=d700,t3:99999999",
            "script=d300,d10,end trickle=2",
        };
        const std::string script = PickOf(kScripts);
        Control("backup " + script);
        const std::string fault = SetFault("/NetworkBk.cgi", {"action=close", "action=silent", "status=500"});
        m_out.what = script + (fault.empty() ? "" : ", " + fault);

        const TempDir folder;
        const int channel = Between(1, 16);
        const CreatedBackupFile file = CreateBackupFile(folder.Path(), channel);
        if (!file.ok) {
            Fail("the backup file could not be made");
            return;
        }
        BackupDownloadRequest request;
        request.deviceAddress = "127.0.0.1";
        request.webPort = m_sim.Port();
        request.localAddress = "127.0.0.1";
        request.query.sessionId = g_szSessionID.Get();
        request.query.year = 2026;
        request.query.channelIndex = channel - 1;
        request.query.sizeMB = Between(0, 8);
        request.target = file.path;
        std::atomic<bool> finished{false};
        BackupReports reports;
        // A stream that does not end is stopped once the file holds
        // kBackupMostBytes, as a person cancels it: a file of the cycle's
        // whole length (gigabytes) would fill the shared disk and take the
        // checks below longer than the watchdog's minute.
        std::stop_source stopper;
        const std::stop_callback forward(stop, [&stopper] { stopper.request_stop(); });
        int blocks = 0;
        reports.progress = [&](int code, int) {
            std::error_code ec;
            if (code == kBackupProgress && ++blocks % 64 == 0 &&
                std::filesystem::file_size(file.path, ec) >= kBackupMostBytes && !ec)
                stopper.request_stop();
        };
        reports.sheet = [](int32_t, int32_t) {};
        reports.finished = &finished;
        const int code = RunBackupDownload(request, stopper.get_token(), reports);
        if (!fault.empty())
            Control("clear /NetworkBk.cgi");
        m_out.result = "code " + std::to_string(code);
        m_out.stopped = code == kBackupStopped;
        m_out.complete = code == kBackupComplete;
        if (code == kBackupStopped && !stopper.stop_requested())
            Fail("the download ended as stopped, and nobody stopped it");

        // The simulator's record of the stream: "<data bytes> <fnv1a-64> <cancels>".
        const std::string sentAnswer = m_sim.Control("backup sent", kSoakControlWaitMs);
        std::istringstream sent(sentAnswer);
        size_t sentBytes = 0;
        std::string sentHash;
        if (!(sent >> sentBytes >> sentHash)) {
            HarnessFail("no answer to \"backup sent\" (\"" + sentAnswer + "\")");
            return;
        }
        if (code == kBackupComplete) {
            // Complete: exactly what the simulator sent (a script that ends sends little).
            const std::string bytes = ReadFileBytes(file.path.string());
            if (bytes.size() != sentBytes || Hex64(Fnv1a64(bytes)) != sentHash)
                Fail("a complete backup of " + std::to_string(bytes.size()) + " bytes (" + Hex64(Fnv1a64(bytes)) +
                     ") differs from the " + std::to_string(sentBytes) + " bytes sent (" + sentHash + ") with " +
                     m_out.what);
            return;
        }
        // Reported incomplete: at most what came.
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file.path, ec);
        if (ec)
            Fail("the backup file is gone: " + ec.message());
        else if (size > sentBytes)
            Fail("an incomplete backup (" + m_out.result + ") holds " + std::to_string(size) +
                 " bytes, more than the " + std::to_string(sentBytes) + " sent with " + m_out.what);
    }

    class QuietReport final : public UpgradeReport {
    public:
        void DisableUpgrade() override {}
        void Progress(int) override {}
    };

    void Firmware(std::stop_token stop)
    {
        Control("firmware reset");
        static const char *const kFaults[] = {"dropchunk 1", "dropchunk 3", "dropbyte 1", "dropbyte 5000",
                                              "statuschunk 2 500", "noreply 1"};
        std::string fault;
        if (Between(0, 1)) {
            fault = PickOf(kFaults);
            Control("firmware " + fault);
        }
        const auto road = static_cast<UpgradeRoad>(Between(1, 4));
        // One to three pieces: part rows or image record types (boot, kernel, HTML).
        static constexpr int kTypes[] = {0, 1, 4};
        std::vector<std::pair<int, std::string>> pieces;
        const int count = Between(1, 3);
        for (int i = 0; i < count; ++i) {
            std::string data(static_cast<size_t>(Between(1, 12000)), '\0');
            for (char &c : data)
                c = static_cast<char>(Between(0, 255));
            pieces.push_back({IsImageRoad(road) ? kTypes[i] : i + 1, std::move(data)});
        }
        m_out.what = "road " + std::to_string(static_cast<int>(road)) + ", " + std::to_string(count) + " pieces" +
                     (fault.empty() ? "" : ", " + fault);

        UpgradeTarget target{"127.0.0.1", m_sim.Port(), g_szSessionID.Get(), "127.0.0.1"};
        QuietReport report;
        UpgradeOutcome outcome = UpgradeOutcome::Stopped;
        if (IsImageRoad(road)) {
            FirmwareImage image;
            for (const auto &[type, data] : pieces) {
                image.records.push_back({static_cast<FirmwarePartType>(type), data});
                image.fileSize += static_cast<uint32_t>(4 + data.size());
            }
            outcome = road == UpgradeRoad::ImageStream ? UpgradeImageStreamThread(image, target, report, stop)
                                                       : UpgradeImageChunkedThread(image, target, report, stop);
        } else {
            FirmwareParts parts;
            for (const auto &[row, data] : pieces) {
                parts.parts.push_back({static_cast<uint8_t>(row), data});
                parts.totalBytes += data.size();
            }
            outcome = road == UpgradeRoad::PartsStream ? UpgradeStreamThread(parts, target, report, stop)
                                                       : UpgradeChunkedThread(parts, target, report, stop);
        }
        m_out.result = "outcome " + std::to_string(static_cast<int>(outcome));
        m_out.stopped = outcome == UpgradeOutcome::Stopped;
        m_out.complete = outcome == UpgradeOutcome::Completed;
        if (outcome == UpgradeOutcome::Stopped) {
            if (!stop.stop_requested())
                Fail("the upgrade ended as stopped, and nobody stopped it");
            // As the upgrade window does after a stop.
            SendUpgradeCancel(road, target.sessionId);
        }
        if (outcome != UpgradeOutcome::Completed)
            return;
        // Completed: every piece arrived whole, in order ("<n> <type>:<got>/<size>:<fnv64>[:reboot][:cut] ...").
        const std::string partsAnswer = m_sim.Control("firmware parts", kSoakControlWaitMs);
        std::istringstream parts(partsAnswer);
        size_t n = 0;
        if (!(parts >> n)) {
            HarnessFail("no answer to \"firmware parts\" (\"" + partsAnswer + "\")");
            return;
        }
        std::vector<std::string> hashes;
        for (std::string item; parts >> item;) {
            if (item.find(":cut") != std::string::npos)
                Fail("a completed upgrade left a part cut on the device: " + item + " with " + m_out.what);
            const size_t colon = item.find(':', item.find(':') + 1);
            hashes.push_back(item.substr(colon + 1, 16));
        }
        std::vector<std::string> expected;
        for (const auto &piece : pieces)
            expected.push_back(Hex64(Fnv1a64(piece.second)));
        if (n != pieces.size() || hashes != expected)
            Fail("a completed upgrade: the device holds " + std::to_string(n) + " parts that differ from the " +
                 std::to_string(pieces.size()) + " sent with " + m_out.what);
    }

    void ServerLog(std::stop_token stop)
    {
        static const char *const kKinds[] = {"1:2:4:10:20", "100:4000:8000:10000:1", "ffff:0:1", "7f7f37:40000"};
        // Records a page: full ones, short ones (the first page ends the
        // fetch) and one past the command buffer's 4096 bytes.
        static const int kPageSizes[] = {32, 32, 30, 29, 64, 128, 129, 1};
        static const int kRecordRanges[][2] = {{0, 0}, {0, 200}, {0, 200}, {0, 2200}, {0, 2200}};
        const auto &range = kRecordRanges[Between(0, static_cast<int>(std::size(kRecordRanges)) - 1)];
        const size_t records = static_cast<size_t>(Between(range[0], range[1])); // a fifth of the logs empty
        const int pageSize = kPageSizes[Between(0, static_cast<int>(std::size(kPageSizes)) - 1)];
        const std::string kinds = PickOf(kKinds);
        std::string line = "log records=" + std::to_string(records) + " kinds=" + kinds +
                           " page=" + std::to_string(pageSize);
        // A page held back (the fetch waits on it; a stop ends that wait) or
        // cut inside a record.
        const int held = Between(0, 3);
        if (held == 0)
            line += " stall=" + std::to_string(Between(1, 4));
        else if (held == 1)
            line += " bad=" + std::to_string(Between(1, 4));
        Control(line);

        // A reply fault from the count (0) or from the k-th page on.
        static const char *const kFaults[] = {"action=close", "action=silent", "status=500", "status=401",
                                              "cut=9",        "pieces=4 delay=200",
                                              "bodydelay=900", "announce=99999", "extra=33", "length=omit"};
        std::string fault;
        const int faultFrom = Between(0, 3);
        if (Between(0, 1)) {
            fault = PickOf(kFaults);
            if (faultFrom == 0)
                Control("fault /Getlog.cgi " + fault);
        }
        const int32_t max = Between(0, 1) ? Between(0, 100) : Between(0, 2048);
        m_out.what = std::to_string(records) + " records by " + std::to_string(pageSize) + " (" + kinds + "), max " +
                     std::to_string(max) + (held == 0 ? ", held" : held == 1 ? ", bad page" : "") +
                     (fault.empty() ? "" : ", " + fault + " from " + std::to_string(faultFrom));

        ChannelCommandExchange commands;
        ServerLogBuffer buffer;
        std::vector<std::pair<int32_t, int32_t>> bar; // the progress commands, in order
        int positions = 0;
        const ServerLogFetchResult result =
            FetchServerLog(commands, max, buffer, stop, [&](int32_t command, int32_t value) {
                bar.emplace_back(command, value);
                if (command == kProgressSetPos && ++positions == faultFrom && !fault.empty())
                    Control("fault /Getlog.cgi " + fault);
            });
        if (!fault.empty())
            Control("clear /Getlog.cgi");
        if (held == 0)
            Control("log release");

        const std::vector<ServerLogRecord> list = buffer.Records();
        m_out.stopped = result.result == kServerLogStopped;
        m_out.complete = result.result == kServerLogFetched || result.result == kServerLogEmpty;
        m_out.result = "result " + std::to_string(result.result) + ", " + std::to_string(result.count) + " listed, " +
                       std::to_string(list.size()) + " read";
        if (m_out.stopped && !stop.stop_requested())
            Fail("the fetch ended as stopped, and nobody stopped it");
        if (result.result == kServerLogEmpty && records != 0)
            Fail("the fetch found the log empty; the device holds " + std::to_string(records) + " records");
        // The list as far as it came: a stop or a failure lists all it read,
        // a fetch no more than the device holds and the page asked for.
        const size_t most = std::min({records, static_cast<size_t>(max), size_t{kServerLogMaxRecords}});
        if (list.size() > kServerLogMaxRecords)
            Fail(std::to_string(list.size()) + " records read, more than the buffer's " +
                 std::to_string(kServerLogMaxRecords));
        if (result.result == kServerLogFetched ? result.count > std::min(most, list.size())
                                               : result.count != list.size())
            Fail(m_out.result + " with " + m_out.what);
        // Each record the device's own, in the device's order while the
        // simulator is settled.
        const std::vector<std::string> kindList = Words(kinds, ':');
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string name = list[i].Name();
            const size_t index = m_bLogSettled ? i : std::strtoul(name.c_str() + std::min<size_t>(4, name.size()), nullptr, 10);
            const uint32_t kind = static_cast<uint32_t>(std::stoul(kindList[index % kindList.size()], nullptr, 16));
            if (index >= records || !(list[i] == devicesim::ServerLogState::MakeRecord(index, kind))) {
                Fail("record " + std::to_string(i) + " of the list (\"" + name + "\") is not the device's record " +
                     std::to_string(index) + " with " + m_out.what);
                break;
            }
        }
        // The progress bar: nothing for an empty log or a count that failed;
        // else start and range first, and free at every end.
        if (!bar.empty()) {
            if (bar.size() < 3 || bar[0].first != kProgressStart || bar[1].first != kProgressSetRange ||
                bar.back().first != kProgressClear)
                Fail("the progress bar got " + std::to_string(bar.size()) + " commands, from " +
                     std::to_string(bar.front().first) + " to " + std::to_string(bar.back().first) + ", with " +
                     m_out.what);
        } else if (result.result == kServerLogFetched || !list.empty()) {
            Fail("a fetch that read pages left the progress bar alone, with " + m_out.what);
        }
        // The windows' rows of what came, as the page would show them.
        for (const ServerLogStyle style : {ServerLogStyle::Dvr, ServerLogStyle::Clear})
            if (ServerLogRows(style, list, ServerLogInitialMask(style)).size() > list.size())
                Fail("more rows than records");
    }

    static std::vector<std::string> Words(const std::string &text, char separator)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string word; std::getline(in, word, separator);)
            out.push_back(word);
        return out;
    }

    const DevicesimProcess &m_sim;
    std::mt19937_64 m_rng; // the job thread's own
    const bool m_bLogSettled;
    DeviceJobOutcome m_out;
    std::atomic<bool> m_bDone{false};
    std::jthread m_thread; // last: started once the rest is made
};

} // namespace vexlo::test
