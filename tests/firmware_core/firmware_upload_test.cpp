#include "firmware/core/firmware_upload.h"

#include "net/cgi_channel.h"
#include "net/loopback.h"
#include "net/sim_fixture.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;
using devicesim::FirmwareState;

namespace {

constexpr const char *kSid = "s1d";
const UpgradeRoad kRoads[] = {UpgradeRoad::PartsChunked, UpgradeRoad::PartsStream, UpgradeRoad::ImageChunked,
                              UpgradeRoad::ImageStream};

const char *RoadName(UpgradeRoad road)
{
    switch (road) {
    case UpgradeRoad::PartsChunked: return "parts chunked";
    case UpgradeRoad::PartsStream: return "parts stream";
    case UpgradeRoad::ImageChunked: return "image chunked";
    case UpgradeRoad::ImageStream: return "image stream";
    case UpgradeRoad::None: break;
    }
    return "none";
}

std::string Pattern(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7 + i / 251) & 0xFF);
    return s;
}

// The same pieces as part files (row, bytes) or image records (type, bytes).
struct Piece {
    int rowOrType;
    std::string data;
};

FirmwareParts MakeParts(const std::vector<Piece> &pieces)
{
    FirmwareParts parts;
    for (const Piece &p : pieces) {
        parts.parts.push_back({static_cast<uint8_t>(p.rowOrType), p.data});
        parts.totalBytes += p.data.size();
    }
    return parts;
}

FirmwareImage MakeImage(const std::vector<Piece> &pieces)
{
    FirmwareImage image;
    for (const Piece &p : pieces) {
        image.records.push_back({static_cast<FirmwarePartType>(p.rowOrType), p.data});
        image.fileSize += static_cast<uint32_t>(4 + p.data.size());
    }
    return image;
}

class RecordingReport final : public UpgradeReport {
public:
    std::function<void(int)> onProgress; // called with the number of progress reports so far
    void DisableUpgrade() override { ++m_disables; }
    void Progress(int percent) override
    {
        int count;
        {
            std::lock_guard lock(m_mutex);
            m_progress.push_back(percent);
            count = static_cast<int>(m_progress.size());
        }
        if (onProgress)
            onProgress(count);
    }
    std::vector<int> ProgressValues()
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::atomic<int> m_disables{0};

private:
    std::mutex m_mutex;
    std::vector<int> m_progress;
};

class FirmwareUploadTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        g_szSessionID.Set(kSid);
    }

    UpgradeOutcome Run(UpgradeRoad road, const std::vector<Piece> &pieces, RecordingReport &report,
                       std::stop_token stop = {})
    {
        // The device of the fixture's settings, as the login window gives it.
        const UpgradeTarget target = UpgradeTargetFor("127.0.0.1", m_app->m_Setting.m_wWebPort, g_szSessionID.Get());
        switch (road) {
        case UpgradeRoad::PartsChunked: return UpgradeChunkedThread(MakeParts(pieces), target, report, stop);
        case UpgradeRoad::PartsStream: return UpgradeStreamThread(MakeParts(pieces), target, report, stop);
        case UpgradeRoad::ImageChunked: return UpgradeImageChunkedThread(MakeImage(pieces), target, report, stop);
        case UpgradeRoad::ImageStream: return UpgradeImageStreamThread(MakeImage(pieces), target, report, stop);
        case UpgradeRoad::None: break;
        }
        return UpgradeOutcome::Stopped;
    }

    // The targets the device read, the keep-alive left out (its connection
    // runs beside the others); `keepAlives` counts it.
    std::vector<std::string> Targets(int *keepAlives = nullptr)
    {
        std::vector<std::string> out;
        int k = 0;
        for (const auto &e : m_sim.Log().Entries()) {
            if (e.target == std::string("/Getvideo.cgi?Cookie=") + kSid + "&Fake=1")
                ++k;
            else
                out.push_back(e.target);
        }
        if (keepAlives)
            *keepAlives = k;
        return out;
    }

    // The keep-alive was made and is closed once a road has ended. The device
    // reads it on a connection thread of its own, so it may come to see it
    // after the road's other requests, even after the road closed it.
    void ExpectKeepAliveClosed()
    {
        const FirmwareState &device = m_sim.GetDevice().Firmware();
        Eventually([&] { return device.KeepAlivesTotal() != 0 && device.KeepAlivesOpen() == 0; });
        EXPECT_EQ(device.KeepAlivesTotal(), 1);
        EXPECT_EQ(device.KeepAlivesOpen(), 0);
    }

    // The device reads the keep-alive last: it enters the log only after
    // `LogTheKeepAlive`, once every command of the road is in.
    void ReadTheKeepAliveLast() { Fault("/Getvideo.cgi", "readhold=60000"); }
    void LogTheKeepAlive()
    {
        ASSERT_TRUE(Eventually([&] { return m_sim.Control("release") != "OK 0"; }))
            << "the device never read the keep-alive";
        m_sim.Faults().Clear("/Getvideo.cgi");
    }

    // True once `done` holds; false only when it never did within a minute (a hang).
    static bool Eventually(const std::function<bool()> &done)
    {
        return WaitUntil(done, std::chrono::seconds(60));
    }

    // The one request the device read with `target` ("" when none or several).
    std::string RequestTo(const std::string &target)
    {
        std::vector<std::string> found;
        for (const auto &e : m_sim.Log().Entries())
            if (e.target == target)
                found.push_back(e.raw);
        return found.size() == 1 ? found[0] : std::string();
    }

    std::string Control(const std::string &words) { return m_sim.GetDevice().Firmware().Control(words); }

    // Short pauses (the stream roads' after each header and the keep-alive).
    // The device waits are the system's own: they run out only on a fault, and
    // a device that neither answered nor closed within the reply wait after a
    // streamed part counts as silent, so a loaded device must not reach it.
    ScopedTimeScale m_scale{0.05};
};

TEST(FirmwareRoads, RoadTableVersionTextAndEndings)
{
    struct Case {
        ModelFamily family;
        const char *firmware;
        UpgradeRoad road;
    } cases[] = {
        {ModelFamily::B, "1013", UpgradeRoad::ImageStream},   {ModelFamily::B, "1012", UpgradeRoad::ImageChunked},
        {ModelFamily::B, "10130", UpgradeRoad::ImageStream},  {ModelFamily::B, "", UpgradeRoad::ImageStream},
        {ModelFamily::C, "9999", UpgradeRoad::ImageChunked},  {ModelFamily::D, "1013", UpgradeRoad::ImageChunked},
        {ModelFamily::D, "0001", UpgradeRoad::ImageChunked},  {ModelFamily::A, "1070", UpgradeRoad::PartsStream},
        {ModelFamily::A, "1069", UpgradeRoad::PartsChunked},  {ModelFamily::A, "107", UpgradeRoad::PartsStream},
        {ModelFamily::None, "1070", UpgradeRoad::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        EXPECT_EQ(ChooseUpgradeRoad(c.family, c.firmware), c.road);
    }
    EXPECT_EQ(ImageVersionText("1013"), "1.0.1.3");
    EXPECT_EQ(ImageVersionText("10131"), "1.0.1.3");
    EXPECT_EQ(ImageVersionText("12"), "1.2.");
    EXPECT_EQ(ImageVersionText(""), "");

    EXPECT_EQ(UpgradeEndingFor(UpgradeOutcome::Completed).textId, 4048);
    EXPECT_TRUE(UpgradeEndingFor(UpgradeOutcome::Completed).closesWindow);
    EXPECT_EQ(UpgradeEndingFor(UpgradeOutcome::StartFailed).textId, 4077);
    EXPECT_FALSE(UpgradeEndingFor(UpgradeOutcome::StartFailed).closesWindow);
    EXPECT_TRUE(UpgradeEndingFor(UpgradeOutcome::UploadFailed).closesWindow);
    EXPECT_FALSE(UpgradeEndingFor(UpgradeOutcome::ImageStreamFailed).closesWindow);
    EXPECT_EQ(UpgradeEndingFor(UpgradeOutcome::Stopped).textId, 0);
}

TEST(FirmwareRoads, StoredPathsAndConfirmation)
{
    EXPECT_EQ(DefaultImagePath("/home/u/fw/"), "/home/u/fw/KERNEL.BIN");
    EXPECT_EQ(ImageFolderOf("/KERNEL.BIN"), "/");
    EXPECT_EQ(ImageFolderOf("/data/fw/new/KERNEL.BIN"), "/data/fw/new/");
    EXPECT_EQ(ImageFolderOf("KERNEL.BIN"), "KERNEL.BIN");
    EXPECT_EQ(PartFolderOf("/media/parts/"), "/media/parts");
    EXPECT_EQ(PartFolderOf("/media/parts"), "/media/parts");
    EXPECT_EQ(PartFolderOf("/"), "");
    EXPECT_EQ(InitialImageFolder("UnKnown/"), "");
    EXPECT_EQ(InitialImageFolder("UnKnown"), "");
    EXPECT_EQ(InitialImageFolder("/home/u/"), "/home/u/");

    // The image's hash is the file's: its records tile it.
    const std::string file = std::string("\x01\x01\x00\x00", 4) + std::string(16, 'k');
    const auto image = ParseFirmwareImage(file);
    ASSERT_EQ(image.textId, 0);
    const auto lines = ImageFileLines("/fw/KERNEL.BIN", image.image);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size, 20u);
    EXPECT_EQ(lines[0].sha256, Sha256Hex(file));
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string text = UpgradeConfirmationText(lines);
    EXPECT_NE(text.find("/fw/KERNEL.BIN\n20 bytes, SHA-256 " + Sha256Hex(file)), std::string::npos);
}

// Every road, a first part of each size and a last part of 1000 bytes: the
// device reassembles exactly the bytes, in order, with the reboot request on
// the last part only.
TEST_F(FirmwareUploadTest, EveryRoadDeliversEveryPartSize)
{
    const size_t sizes[] = {0, 900, 901, 5000, 3'000'000};
    for (const UpgradeRoad road : kRoads) {
        for (const size_t size : sizes) {
            SCOPED_TRACE(std::string(RoadName(road)) + ", first part " + std::to_string(size));
            m_sim.Log().Clear();
            Control("reset");
            const bool image = IsImageRoad(road);
            const std::vector<Piece> pieces = {{image ? 0 : 1, Pattern(size, 1)}, {image ? 1 : 5, Pattern(1000, 2)}};
            RecordingReport report;
            ASSERT_EQ(Run(road, pieces, report), UpgradeOutcome::Completed);

            const auto parts = m_sim.GetDevice().Firmware().Parts();
            ASSERT_EQ(parts.size(), size == 0 ? 1u : 2u);
            for (size_t i = 0; i < parts.size(); ++i) {
                const Piece &sent = pieces[parts.size() == 2 ? i : 1];
                const bool last = i + 1 == parts.size();
                EXPECT_EQ(parts[i].data.size(), sent.data.size());
                EXPECT_TRUE(parts[i].data == sent.data);
                EXPECT_EQ(parts[i].fileSize, static_cast<long>(sent.data.size()));
                EXPECT_EQ(parts[i].streamed, IsStreamRoad(road));
                EXPECT_EQ(parts[i].reboot, last);
                if (!IsStreamRoad(road)) {
                    // 900-byte bodies but the last.
                    const size_t chunks = parts[i].chunks.size();
                    EXPECT_EQ(chunks, (sent.data.size() + 899) / 900);
                    for (size_t k = 0; k + 1 < chunks; ++k)
                        EXPECT_EQ(parts[i].chunks[k], 900u);
                }
            }
            // Type values: part rows as they are; image BOOT 1 and KERNEL 0 when
            // streamed, by name (on the last chunk only) when chunked.
            const std::string firstType = road == UpgradeRoad::ImageChunked ? (size > 900 ? "BOOT" : "") : "1";
            const std::string lastType = road == UpgradeRoad::ImageChunked ? "KERNEL"
                                         : road == UpgradeRoad::ImageStream ? "0"
                                                                            : "5";
            if (size != 0) {
                EXPECT_EQ(parts[0].type, firstType);
            }
            EXPECT_EQ(parts.back().type, lastType);

            ExpectKeepAliveClosed();
            int keepAlives = 0;
            const auto targets = Targets(&keepAlives);
            EXPECT_EQ(keepAlives, 1);
            const size_t expectedRequests = IsStreamRoad(road) ? parts.size() : (size + 899) / 900 + 2;
            EXPECT_EQ(targets.size(), expectedRequests);
            EXPECT_EQ(report.m_disables.load(), image ? 2 : 1);

            const auto progress = report.ProgressValues();
            ASSERT_FALSE(progress.empty());
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            const uint64_t total = size + 1000;
            // The image's total counts the record words: it ends just below 100.
            EXPECT_EQ(progress.back(), image ? static_cast<int>(total * 100 / (total + 8)) : 100);
        }
    }
}

TEST_F(FirmwareUploadTest, ChunkCommandsInOrder)
{
    RecordingReport report;
    ReadTheKeepAliveLast();
    ASSERT_EQ(Run(UpgradeRoad::PartsChunked, {{0, Pattern(5000, 3)}}, report), UpgradeOutcome::Completed);
    LogTheKeepAlive();
    ExpectKeepAliveClosed();
    const std::vector<std::string> expected = {
        "/UpgradeFW.cgi?Upgrade=Start&FileSize=5000&Type=0&Cookie=s1d", "/UpgradeFW.cgi?Cookie=s1d",
        "/UpgradeFW.cgi?Cookie=s1d",                                    "/UpgradeFW.cgi?Cookie=s1d",
        "/UpgradeFW.cgi?Cookie=s1d", "/UpgradeFW.cgi?Upgrade=Finished&Type=0&Reboot=1&Cookie=s1d"};
    EXPECT_EQ(Targets(), expected);
    const auto parts = m_sim.GetDevice().Firmware().Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].chunks, (std::vector<size_t>{900, 900, 900, 900, 900, 500}));
    // Each chunk is the body of a command with its length announced.
    const std::string raw = RequestTo(expected.back());
    EXPECT_NE(raw.find("\r\nContent-Length: 500\r\n"), std::string::npos) << raw;

    m_sim.Log().Clear();
    Control("reset");
    g_szSessionID.Clear();
    ASSERT_EQ(Run(UpgradeRoad::ImageChunked,
                  {{0, Pattern(901, 4)}, {1, Pattern(900, 5)}, {4, Pattern(10, 6)}}, report),
        UpgradeOutcome::Completed);
    ExpectKeepAliveClosed();
    // An image record that fits one chunk names no type; no session, no "Cookie".
    const std::vector<std::string> image = {
        "/UpgradeFW.cgi?Upgrade=Start&FileSize=901", "/UpgradeFW.cgi?Upgrade=Finished&Type=BOOT",
        "/UpgradeFW.cgi?Upgrade=Start&FileSize=900", "/UpgradeFW.cgi?Upgrade=Start&FileSize=10"};
    int keepAlives = 0;
    std::vector<std::string> targets;
    for (const auto &e : m_sim.Log().Entries())
        (e.target == "/Getvideo.cgi?Cookie=&Fake=1" ? (void)++keepAlives : targets.push_back(e.target));
    EXPECT_EQ(keepAlives, 1);
    EXPECT_EQ(targets, image);
}

TEST_F(FirmwareUploadTest, StreamHeadersAndKeepAliveBytes)
{
    RecordingReport report;
    ASSERT_EQ(Run(UpgradeRoad::ImageStream, {{0, Pattern(5000, 1)}, {1, Pattern(10, 2)}, {4, Pattern(1301, 3)}}, report),
              UpgradeOutcome::Completed);
    ExpectKeepAliveClosed();
    const std::vector<std::string> expected = {"/UpgradeFW2.cgi?Cookie=s1d&FILESIZE=5000&Type=1",
                                               "/UpgradeFW2.cgi?Cookie=s1d&FILESIZE=10&Type=0",
                                               "/UpgradeFW2.cgi?Cookie=s1d&FILESIZE=1301&Type=2&REBOOT=1"};
    EXPECT_EQ(Targets(), expected);
    std::string keepAlive, part;
    for (const auto &e : m_sim.Log().Entries())
        (e.path == "/Getvideo.cgi" ? keepAlive : part) = e.raw;
    const std::string lines = "Accept: */* \r\nAccept-Language: zh-tw\r\nAccept-Encoding: gzip, deflate\r\n"
                              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
                              "Host: 10.20.30.40\r\nConnection: Keep-Alive\r\n\r\n";
    EXPECT_EQ(keepAlive, "GET /Getvideo.cgi?Cookie=s1d&Fake=1 HTTP/1.1\r\n" + lines);
    EXPECT_EQ(part, "GET /UpgradeFW2.cgi?Cookie=s1d&FILESIZE=1301&Type=2&REBOOT=1 HTTP/1.1\r\n" + lines);

    // A single KERNEL record: Type 0 and the reboot in the same header.
    m_sim.Log().Clear();
    ASSERT_EQ(Run(UpgradeRoad::ImageStream, {{1, Pattern(16, 1)}}, report), UpgradeOutcome::Completed);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/UpgradeFW2.cgi?Cookie=s1d&FILESIZE=16&Type=0&REBOOT=1"});
}

// A last part that fits one chunk, or is empty, carries no reboot request.
TEST_F(FirmwareUploadTest, SmallOrEmptyLastPartSendsNoReboot)
{
    struct Case {
        UpgradeRoad road;
        size_t lastSize;
    } cases[] = {{UpgradeRoad::PartsChunked, 900}, {UpgradeRoad::PartsChunked, 0}, {UpgradeRoad::PartsStream, 0},
                 {UpgradeRoad::ImageChunked, 900}, {UpgradeRoad::ImageStream, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(RoadName(c.road)) + ", last part " + std::to_string(c.lastSize));
        m_sim.Log().Clear();
        Control("reset");
        RecordingReport report;
        const int lastType = IsImageRoad(c.road) ? 4 : 17;
        ASSERT_EQ(Run(c.road, {{1, Pattern(2000, 1)}, {lastType, Pattern(c.lastSize, 2)}}, report),
                  UpgradeOutcome::Completed);
        for (const std::string &t : Targets()) {
            EXPECT_EQ(t.find("Reboot"), std::string::npos) << t;
            EXPECT_EQ(t.find("REBOOT"), std::string::npos) << t;
        }
        if (c.road == UpgradeRoad::PartsChunked && c.lastSize == 900) {
            EXPECT_EQ(Targets().back(), "/UpgradeFW.cgi?Upgrade=Start&FileSize=900&Type=17&Cookie=s1d");
        }
    }
}

TEST_F(FirmwareUploadTest, DroppedConnectionsAndRefusals)
{
    struct Case {
        const char *name;
        UpgradeRoad road;
        const char *fault;
        UpgradeOutcome outcome;
        size_t partsAfter; // parts the device holds whole afterwards
    } cases[] = {
        {"middle chunk dropped", UpgradeRoad::PartsChunked, "dropchunk 2", UpgradeOutcome::UploadFailed, 0},
        {"first part's last chunk refused", UpgradeRoad::PartsChunked, "statuschunk 6 500", UpgradeOutcome::UploadFailed,
         0},
        {"first part's last chunk dropped: delivered", UpgradeRoad::PartsChunked, "dropchunk 6",
         UpgradeOutcome::Completed, 2},
        {"image middle chunk dropped", UpgradeRoad::ImageChunked, "dropchunk 3", UpgradeOutcome::UploadFailed, 0},
        {"image last chunk dropped: delivered", UpgradeRoad::ImageChunked, "dropchunk 6", UpgradeOutcome::Completed,
         2},
        {"part stream cut", UpgradeRoad::PartsStream, "dropbyte 1000", UpgradeOutcome::UploadFailed, 0},
        {"image stream cut", UpgradeRoad::ImageStream, "dropbyte 1000", UpgradeOutcome::ImageStreamFailed, 0},
        // Cut within the last write of the part: the device read less than the
        // part, closed, and never answered.
        {"part stream cut at its end", UpgradeRoad::PartsStream, "dropbyte 2999500", UpgradeOutcome::UploadFailed, 0},
        {"image stream cut at its end", UpgradeRoad::ImageStream, "dropbyte 2999500", UpgradeOutcome::ImageStreamFailed,
         0},
    };
    // A device that cut a streamed part still reads what was sent before it
    // closes, which takes a slow build (ThreadSanitizer) on a busy machine a
    // while: the reply wait (the system's own) outlasts that; silence until its
    // end would count as the device's way of taking the part.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Log().Clear();
        Control("reset");
        ASSERT_EQ(Control(c.fault), "OK");
        const size_t first = IsStreamRoad(c.road) ? 3'000'000 : 5000;
        RecordingReport report;
        EXPECT_EQ(Run(c.road, {{1, Pattern(first, 1)}, {IsImageRoad(c.road) ? 4 : 5, Pattern(1000, 2)}}, report),
                  c.outcome);
        size_t complete = 0;
        for (const auto &p : m_sim.GetDevice().Firmware().Parts())
            complete += p.data.size() == static_cast<size_t>(p.fileSize) && p.fileSize > 0 ? 1 : 0;
        // A part whose last chunk's exchange broke off counts as delivered (the
        // device took the chunk and dropped the line): the next part follows,
        // with the reboot request.
        EXPECT_EQ(complete, c.partsAfter);
        if (c.outcome == UpgradeOutcome::Completed) {
            EXPECT_TRUE(m_sim.GetDevice().Firmware().Parts().back().reboot);
        }
        ExpectKeepAliveClosed();
    }

    // The keep-alive cannot connect: every road fails at the start and sends nothing.
    LoopbackListener gone;
    const uint16_t deadPort = gone.Port();
    gone.Close();
    m_app->m_Setting.m_wWebPort = deadPort;
    for (const UpgradeRoad road : kRoads) {
        SCOPED_TRACE(RoadName(road));
        RecordingReport report;
        EXPECT_EQ(Run(road, {{1, Pattern(100, 1)}}, report), UpgradeOutcome::StartFailed);
        EXPECT_EQ(report.m_disables.load(), 0);
        EXPECT_TRUE(report.ProgressValues().empty());
    }
}

// A stop ends a road at once wherever it waits, silently; the road's cancel
// request follows. The device waits outlast the test's bound (a minute), and
// the pause a case stops in lasts until the stop: a road that waited for one
// would hang past the test's bound.
TEST_F(FirmwareUploadTest, StopEndsEveryWaitAndCancelFollows)
{
    const ScopedTiming commandWait(Timing::UpgradeCommandTimeout);
    const ScopedTiming replyWait(Timing::UpgradeStreamReplyWait);
    struct Case {
        const char *name;
        UpgradeRoad road;
        const char *simWords; // firmware control words, or empty
        bool silentChunks;    // the device never answers the chunk commands
        int stopAtProgress;   // 0: stop once the device holds the request
        std::optional<Timing> heldPause = std::nullopt; // the pause the stop comes in
    } cases[] = {
        {"chunk command unanswered", UpgradeRoad::PartsChunked, "", true, 0},
        {"image chunk command unanswered", UpgradeRoad::ImageChunked, "", true, 0},
        {"part header pause", UpgradeRoad::PartsStream, "", false, 0, Timing::UpgradePartsHeaderPause},
        {"image keep-alive pause", UpgradeRoad::ImageStream, "", false, 0,
            Timing::UpgradeImageKeepAlivePause},
        {"part reply wait", UpgradeRoad::PartsStream, "noreply 1", false, 0},
        {"between chunks", UpgradeRoad::PartsChunked, "", false, 3},
        {"between image chunks", UpgradeRoad::ImageChunked, "", false, 7},
        {"between part writes", UpgradeRoad::PartsStream, "", false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Log().Clear();
        m_sim.Faults().ClearAll();
        Control("reset");
        if (*c.simWords) {
            ASSERT_EQ(Control(c.simWords), "OK");
        }
        if (c.silentChunks)
            Fault("/UpgradeFW.cgi", "action=silent");
        std::optional<ScopedTiming> held;
        if (c.heldPause)
            held.emplace(*c.heldPause, kUntestedWaitMs);
        RecordingReport report;
        std::stop_source source;
        report.onProgress = [&](int count) {
            if (c.stopAtProgress != 0 && count == c.stopAtProgress)
                source.request_stop();
        };
        std::atomic<bool> done{false};
        UpgradeOutcome outcome = UpgradeOutcome::Completed;
        std::thread road([&] {
            outcome = Run(c.road, {{1, Pattern(20'000, 1)}, {IsImageRoad(c.road) ? 4 : 5, Pattern(10, 2)}}, report,
                          source.get_token());
            done = true;
        });
        if (c.stopAtProgress == 0) {
            // Wait until the road is blocked where the case says: the device has
            // read its request (or, for the image stream, its keep-alive).
            const std::string path = c.road == UpgradeRoad::ImageStream ? "/Getvideo.cgi"
                                     : IsStreamRoad(c.road)           ? "/UpgradeFW2.cgi"
                                                                      : "/UpgradeFW.cgi";
            EXPECT_TRUE(Eventually([&] {
                const auto entries = m_sim.Log().Entries();
                return std::any_of(
                    entries.begin(), entries.end(), [&](const auto &e) { return e.path == path; });
            })) << "the device never read "
                << path;
            if (std::string(c.simWords) == "noreply 1") {
                // Blocked on the reply once the part's bytes are in.
                EXPECT_TRUE(Eventually([&] {
                    const auto parts = m_sim.GetDevice().Firmware().Parts();
                    return !parts.empty() && parts[0].data.size() >= 20'000;
                })) << "the part never came in whole";
            }
            source.request_stop();
        }
        EXPECT_TRUE(Eventually([&] { return done.load(); })) << "the road went on waiting after the stop";
        road.join();
        EXPECT_EQ(outcome, UpgradeOutcome::Stopped);

        m_sim.Faults().ClearAll();
        SendUpgradeCancel(c.road, kSid);
        EXPECT_EQ(m_sim.GetDevice().Firmware().Cancels(), 1);
        EXPECT_NE(RequestTo(IsStreamRoad(c.road) ? "/CancelUPFW.cgi?Cookie=s1d"
                                                 : "/UpgradeFW.cgi?Upgrade=Cancel&Cookie=s1d"),
            "");
        ExpectKeepAliveClosed();
    }
}

TEST_F(FirmwareUploadTest, VersionReadCutsAndFails)
{
    Control("version V1.0.7.0 build 2024");
    EXPECT_EQ(ReadDeviceVersion(kSid), "V1.0.7.0 build 2024");
    EXPECT_EQ(m_sim.Log().Entries().back().target, "/GetVersion.cgi?Cookie=s1d");
    Control("version " + std::string(2000, 'v'));
    EXPECT_EQ(ReadDeviceVersion(kSid), std::string(1023, 'v'));
    Fault("/GetVersion.cgi", "status=500");
    EXPECT_EQ(ReadDeviceVersion(kSid), std::nullopt);
}

} // namespace
