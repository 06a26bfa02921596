// The live path's speed, on pictures made as the devices send them: 704 x 288
// fields (families B and D, PAL), drawn doubled to 704 x 576, and 640 x 480
// full frames (family C); 4:2:2 sampling, 20 to 40 KB each.
//
//   raw decode      tjDecompress2 of the pictures to 3-byte BGR (the reference)
//   client path     the stream's bytes through the client's stages as the
//                   client runs them, on one thread: framing and header parse,
//                   the decode from the socket slot straight into the drawer's
//                   back buffer, the drawing (doubling or scaling, publish),
//                   the pre-alarm copy
//   end to end      the simulator, unpaced, over loopback into the client's
//                   receive thread, which draws
//
// After the benchmarks it prints frames per second and each one's ratio to the
// raw decode of the same pictures, measured in the same run, and the resident
// memory of the client path after 1,000 and after 20,000 frames.
//
//   bench_live [benchmark options] [--dump-frames DIR]
// --dump-frames writes the pictures (frame-<set>-NNN.jpg) and exits; the
// ffmpeg-compare script decodes the same files.

#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "liveview/frame_drawer.h"
#include "liveview/frame_header_encoder.h"
#include "liveview/frame_header_parser.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/stream_framer.h"
#include "net/cgi_channel.h"
#include "platform/sync.h"
#include "sim_server.h"
#include "sim_stream.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QRect>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vexlo;

namespace {

// ---------------------------------------------------------------------------
// The pictures

struct FrameSet {
    const char *name;
    const char *product; // the family that sends this size
    int width, height;
    std::vector<std::string> jpegs;
    std::string stream; // flag-form header + picture, back to back
};

constexpr int kPicturesPerSet = 48;

// A camera-like picture: smooth light, a moving bright object, edges and sensor
// noise, so that the coded size is what the devices send.
std::vector<uint8_t> CameraPicture(int width, int height, int frame, std::mt19937 &rng)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    std::normal_distribution<float> noise(0.0f, 7.0f);
    const int boxX = (frame * 9) % (width - 120), boxY = (frame * 5) % (height - 80);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float b = 60 + 80.0f * x / width, g = 70 + 90.0f * y / height, r = 90 + 40.0f * (x + y) / (width + height);
            if (((x / 24) + (y / 18)) % 5 == 0) { // a textured wall
                b += 40;
                g += 30;
            }
            if (x >= boxX && x < boxX + 120 && y >= boxY && y < boxY + 80) {
                b = 220;
                g = 200;
                r = 40;
            }
            uint8_t *px = &p[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
            px[0] = static_cast<uint8_t>(std::clamp(b + noise(rng), 0.0f, 255.0f));
            px[1] = static_cast<uint8_t>(std::clamp(g + noise(rng), 0.0f, 255.0f));
            px[2] = static_cast<uint8_t>(std::clamp(r + noise(rng), 0.0f, 255.0f));
        }
    }
    return p;
}

// 4:2:2, APP0 removed (the devices' pictures begin FF D8 FF DB).
std::string Encode422(tjhandle h, const std::vector<uint8_t> &bgr, int width, int height, int quality)
{
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(h, bgr.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size, TJSAMP_422, quality,
                    TJFLAG_BOTTOMUP) != 0)
        return {};
    std::string out(reinterpret_cast<const char *>(jpeg), size);
    tjFree(jpeg);
    if (out.size() > 6 && static_cast<uint8_t>(out[3]) == 0xE0)
        out.erase(2, 2 + ((static_cast<uint8_t>(out[4]) << 8) | static_cast<uint8_t>(out[5])));
    return out;
}

FrameSet MakeSet(const char *name, const char *product, int width, int height)
{
    FrameSet set{name, product, width, height, {}, {}};
    tjhandle h = tjInitCompress();
    std::mt19937 rng(width * 7 + height);
    for (int i = 0; i < kPicturesPerSet; ++i) {
        const auto bgr = CameraPicture(width, height, i, rng);
        // The quality that brings the picture nearest 30 KB.
        std::string best;
        for (int q = 95; q >= 40; q -= 5) {
            best = Encode422(h, bgr, width, height, q);
            if (best.size() <= 30000)
                break;
        }
        set.jpegs.push_back(best);
        FlagHeaderFields f;
        f.dwFrameLength = static_cast<uint32_t>(best.size());
        f.byImageSize = 0;
        f.byChannel = 1;
        f.byStreamMode = 1;
        f.dwTimeValue = static_cast<uint32_t>(i * 8);
        const auto header = EncodeRtphFlagHeader(f);
        set.stream.append(header.begin(), header.end());
        set.stream += best;
    }
    tjDestroy(h);
    return set;
}

std::vector<FrameSet> &Sets()
{
    static std::vector<FrameSet> sets = [] {
        std::vector<FrameSet> s;
        s.push_back(MakeSet("704x288", "K3T1", 704, 288));
        s.push_back(MakeSet("640x480", "K5L1", 640, 480));
        return s;
    }();
    return sets;
}

// Results by benchmark name, filled as each one finishes.
std::map<std::string, double> &Fps()
{
    static std::map<std::string, double> fps;
    return fps;
}

// ---------------------------------------------------------------------------
// Raw decode: the reference.

void BM_RawDecode(benchmark::State &state)
{
    const FrameSet &set = Sets()[state.range(0)];
    const int flags = static_cast<int>(state.range(1));
    tjhandle h = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(set.width) * set.height * 3);
    size_t i = 0;
    for (auto _ : state) {
        const std::string &j = set.jpegs[i++ % set.jpegs.size()];
        if (tjDecompress2(h, reinterpret_cast<const unsigned char *>(j.data()), j.size(), out.data(), set.width,
                          set.width * 3, set.height, TJPF_BGR, flags) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(set.name);
}

// ---------------------------------------------------------------------------
// The client's threads over an in-memory stream.

// The stream's bytes in network-sized reads, round and round.
class MemoryReader final : public IStreamReader {
public:
    explicit MemoryReader(const std::string &bytes) : m_bytes(bytes) {}
    int Receive(uint8_t *buffer, size_t capacity) override
    {
        const size_t n = std::min(capacity, m_bytes.size() - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos = (m_pos + n) % m_bytes.size();
        return static_cast<int>(n);
    }

private:
    const std::string &m_bytes;
    size_t m_pos = 0;
};

// The video surface's side without a UI thread: keeps the latest frame, counts.
class CountingSink final : public IVideoSink {
public:
    void Present(VideoFrame frame) override
    {
        std::lock_guard lock(m_mutex);
        m_latest = std::move(frame);
        // The waiter is woken once, at its count, not for every picture.
        if (++m_count == m_target)
            m_cv.notify_all();
    }
    void WaitFor(uint64_t count)
    {
        std::unique_lock lock(m_mutex);
        m_target = count;
        m_cv.wait(lock, [&] { return m_count >= count; });
    }
    uint64_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    VideoFrame m_latest;
    uint64_t m_count = 0;
    uint64_t m_target = 0;
};

class NullHost final : public IFrameDrawerHost {
public:
    explicit NullHost(QRect workArea, bool fullScreen) : m_workArea(workArea), m_fullScreen(fullScreen) {}
    bool IsFullScreen() const override { return m_fullScreen; }
    bool IsFullScreenPending() const override { return false; }
    void EnterFullScreen() override {}
    QRect WorkArea() const override { return m_workArea; }
    QPoint VideoOrigin() const override { return {10, 86}; }
    void SetStatusText(const std::string &) override {}
    void SetHeaderText(const std::string &) override {}
    void SetAlarmText(const std::string &) override {}
    void PostShowInfoArea() override {}

private:
    QRect m_workArea;
    bool m_fullScreen;
};

// The state object with the buffers and semaphores of one session.
void BuildSession(AppState &app, const char *product, uint16_t imageSlots = kImageSlotCount)
{
    app.m_strProductID = product;
    app.m_pSocketBuffer = std::make_unique<uint8_t[]>(2 * kSocketSlotBytes);
    app.m_pComposeBuffer = std::make_unique<uint8_t[]>(kSocketSlotBytes);
    app.m_pImageBuffer = std::make_unique<uint8_t[]>(imageSlots * kImageSlotBytes);
    app.m_pFieldDoubleBuffer = std::make_unique<uint8_t[]>(kPictureBufferBytes);
    app.m_pGrabBuffer = std::make_unique<uint8_t[]>(kPictureBufferBytes);
    app.m_pFrameRecordRing = std::make_unique<uint8_t[]>(2 * kFrameRecordBytes);
    app.m_wSocketBufferCount = 2;
    app.m_wImageBufferCount = imageSlots;
    app.h_SocketBufferSem = std::make_unique<Semaphore>(1, 1);
    app.h_SocketBufferRelSem = std::make_unique<Semaphore>(0, 1);
    app.h_JPEGImageBufferSem = std::make_unique<Semaphore>(imageSlots, imageSlots);
    app.h_JPEGImageBufferRelSem = std::make_unique<Semaphore>(0, imageSlots);
    app.h_GrabFrameSem = std::make_unique<Semaphore>(0, 1);
    app.h_StartToGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_EndofGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Manual);
    app.h_StartToShowImageEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_EndofShowImageEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_FinishShowImageJobEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_NotifyGetJPEGImageThreadResetEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_FeedBackForNotifyResetEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.h_Process_Reply_TerminateEvent = std::make_unique<Event>(Event::Reset::Auto);
    app.m_pKernelMailbox = std::make_unique<KernelMailbox>();
}

// The pre-alarm ring's work per frame: the picture copied into one of 20 slots.
class PreAlarmCopy {
public:
    int Feed(const uint8_t *jpeg, uint32_t size)
    {
        std::memcpy(m_ring.data() + m_slot * kSocketSlotBytes, jpeg, std::min<size_t>(size, kSocketSlotBytes));
        m_slot = (m_slot + 1) % 20;
        return 1;
    }

private:
    std::vector<uint8_t> m_ring = std::vector<uint8_t>(20 * kSocketSlotBytes);
    size_t m_slot = 0;
};

// The client's live threads but the receive thread: the outlets the receive
// thread draws with (the drawer, the pre-alarm copy) and the compose thread
// beside it, idle as in the client. The bytes come from a thread added to it
// (the bench's framing loop or the real receive thread).
class ClientThreads {
public:
    ClientThreads(const char *product, QRect workArea, bool fullScreen)
        : m_host(workArea, fullScreen), m_drawer(g_FrameHeaderParser)
    {
        BuildSession(m_app, product);
        g_lpApp = &m_app;
        m_app.m_bStreamRunning = 1;
        m_drawer.SetHost(&m_host);
        m_drawer.SetVideoSink(&m_sink);
        m_outlets.feedPreAlarmRing = [this](const uint8_t *jpeg, uint32_t size, uint32_t, uint8_t, std::stop_token) {
            return m_preAlarm.Feed(jpeg, size);
        };
        m_outlets.drawer = [this] { return &m_drawer; };
        m_threads.emplace_back([this](std::stop_token stop) { Jpeg_Compose_Image_Data_Thread(stop, m_composeOutlets); });
    }
    ~ClientThreads()
    {
        // Stop order: the session's stop events wake the waits, then each
        // thread's stop; the threads go before the state object.
        m_app.h_EndofGetJpegImageEvent->Set();
        m_app.h_EndofShowImageEvent->Set();
        for (auto &t : m_threads)
            t.request_stop();
        m_threads.clear();
        g_lpApp = nullptr;
    }
    void AddThread(std::function<void(std::stop_token)> body) { m_threads.emplace_back(std::move(body)); }

    AppState m_app;
    CountingSink m_sink;
    ComposeOutlets m_outlets; // the receive side's, with the drawer

private:
    NullHost m_host;
    CFrameDrawer m_drawer;
    PreAlarmCopy m_preAlarm;
    ComposeOutlets m_composeOutlets; // none: the compose thread gets no picture
    std::vector<std::jthread> m_threads;
};

// The receive thread's frame loop over memory: a free slot, one frame by the
// client's framer and header parser, drawn from the slot on this thread as the
// client's receive thread draws it.
void FramingLoop(AppState &app, const ComposeOutlets &outlets, const std::string &stream, std::stop_token stop)
{
    MemoryReader reader(stream);
    StreamFramer framer(g_FrameHeaderParser, app.m_dwReceivedBytes);
    CPictureComposer composer(outlets);
    for (;;) {
        const WaitAnyResult free =
            WaitAny({app.h_SocketBufferSem.get(), app.h_EndofGetJpegImageEvent.get()}, kInfinite, stop);
        if (free.result != WaitResult::Signalled || free.index != 0)
            return;
        RTPH_Struct record;
        uint32_t length = 0;
        if (framer.NextFrame(reader, std::span<uint8_t>(app.m_pSocketBuffer.get(), kSocketSlotBytes), record,
                             length) != FramerResult::Frame)
            return;
        composer.ComposeAndDraw(record, app.m_pSocketBuffer.get(), record.bVideoLoss ? 0 : length, stop);
        app.h_SocketBufferSem->Release(1);
    }
}

// The drawer alone on one decoded picture, on this thread.
void BM_Draw(benchmark::State &state)
{
    const FrameSet &set = Sets()[state.range(0)];
    const bool fullScreen = state.range(1) != 0;
    AppState app;
    BuildSession(app, set.product);
    g_lpApp = &app;
    app.m_bStreamRunning = 1;
    tjhandle h = tjInitDecompress();
    const std::string &j = set.jpegs[0];
    tjDecompress2(h, reinterpret_cast<const unsigned char *>(j.data()), j.size(), app.m_pImageBuffer.get(), set.width,
                  set.width * 4, set.height, TJPF_BGRX, 0);
    tjDestroy(h);
    app.m_wShowWidth = static_cast<uint16_t>(set.width);
    app.m_wShowHeight = static_cast<uint16_t>(set.height);
    app.m_pShowImage = app.m_pImageBuffer.get();
    NullHost host(QRect(0, 0, 1920, 1080), fullScreen);
    CountingSink sink;
    CFrameDrawer drawer(g_FrameHeaderParser);
    drawer.SetHost(&host);
    drawer.SetVideoSink(&sink);
    for (auto _ : state)
        drawer.DrawVideoFrame();
    g_lpApp = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(set.name) + (fullScreen ? " full screen 1920x1080" : " windowed"));
}

constexpr uint64_t kFramesPerIteration = 400;

void BM_ClientPath(benchmark::State &state)
{
    const FrameSet &set = Sets()[state.range(0)];
    const bool fullScreen = state.range(1) != 0;
    ClientThreads client(set.product, QRect(0, 0, 1920, 1080), fullScreen);
    client.AddThread([&](std::stop_token stop) { FramingLoop(client.m_app, client.m_outlets, set.stream, stop); });
    client.m_sink.WaitFor(20); // warm: buffers built, caches filled
    uint64_t target = client.m_sink.Count();
    for (auto _ : state) {
        target += kFramesPerIteration;
        client.m_sink.WaitFor(target);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerIteration));
    state.SetLabel(std::string(set.name) + (fullScreen ? " full screen 1920x1080" : " windowed"));
}

// ---------------------------------------------------------------------------
// End to end: the simulator in this process, unpaced, over loopback into the
// client's receive thread, which draws.

// The simulator's pictures for a family, resolution and video mode, as it makes
// them (the reference decode for the end-to-end case).
std::vector<std::string> &SimulatorPictures()
{
    static std::vector<std::string> pictures = [] {
        std::vector<std::string> p;
        const devicesim::PictureSize size = devicesim::StreamPictureSize(devicesim::Family::B, 0, 1);
        for (int i = 0; i < kPicturesPerSet; ++i)
            p.push_back(devicesim::MakeTestPicture(size.width, size.height, 1, i, 12, 0, i % 60, 70));
        return p;
    }();
    return pictures;
}

void BM_SimulatorRawDecode(benchmark::State &state)
{
    tjhandle h = tjInitDecompress();
    std::vector<uint8_t> out(kPictureBufferBytes);
    size_t i = 0;
    for (auto _ : state) {
        const std::string &j = SimulatorPictures()[i++ % SimulatorPictures().size()];
        int w = 0, hgt = 0, ss = 0, cs = 0;
        tjDecompressHeader3(h, reinterpret_cast<const unsigned char *>(j.data()), j.size(), &w, &hgt, &ss, &cs);
        if (tjDecompress2(h, reinterpret_cast<const unsigned char *>(j.data()), j.size(), out.data(), w, w * 3, hgt,
                          TJPF_BGR, 0) != 0)
            state.SkipWithError("decode failed");
    }
    tjDestroy(h);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("simulator's 704x288 pictures");
}

// The simulator's own cost per picture (it makes each one as it sends it): the
// ceiling of the end-to-end case.
void BM_SimulatorMakePicture(benchmark::State &state)
{
    const devicesim::PictureSize size = devicesim::StreamPictureSize(devicesim::Family::B, 0, 1);
    int frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(devicesim::MakeTestPicture(size.width, size.height, 1, frame++, 12, 0, 0, 70));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("simulator's 704x288 pictures");
}

void BM_EndToEnd(benchmark::State &state)
{
    devicesim::DeviceSim sim;
    devicesim::SimOptions options;
    options.model = "K3T1";
    options.control = false;
    std::string error;
    if (!sim.Start(options, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Unpaced, the flag form (the parser's form here), pictures made once and
    // sent round and round, so that the simulator's picture making is not the limit.
    sim.Control("stream form=flag fps=0 mode=1 res=0 repeat=" + std::to_string(kPicturesPerSet));
    ClientThreads client("K3T1", QRect(0, 0, 1920, 1080), false);
    client.m_app.m_Setting.m_strDeviceAddress = "127.0.0.1";
    client.m_app.m_Setting.m_wWebPort = sim.Port();
    g_strLocalAddress.Set("127.0.0.1");
    client.AddThread([&client](std::stop_token stop) { Jpeg_TCP_Get_And_Draw_Image_Thread(stop, client.m_outlets); });
    client.m_app.h_StartToGetJpegImageEvent->Set();
    client.m_sink.WaitFor(20);
    uint64_t target = client.m_sink.Count();
    for (auto _ : state) {
        target += kFramesPerIteration;
        client.m_sink.WaitFor(target);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerIteration));
    state.SetLabel("simulator K3T1 PAL 704x288, windowed");
    // The client's threads stop first (declared last), then the simulator.
}

// ---------------------------------------------------------------------------
// Results

class Collector final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && !run.error_occurred)
                Fps()[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// "BM_Name/<set>/..." -> the set index.
int SetOf(const std::string &name)
{
    const size_t slash = name.find('/');
    return slash == std::string::npos ? -1 : std::atoi(name.c_str() + slash + 1);
}

void PrintSummary()
{
    std::printf("\n%-44s %-9s %10s %18s\n", "live path", "pictures", "fps", "ratio to raw decode");
    for (size_t s = 0; s < Sets().size(); ++s) {
        const auto ref = Fps().find("BM_RawDecode/" + std::to_string(s) + "/0/real_time");
        for (const auto &[name, fps] : Fps()) {
            if (SetOf(name) != static_cast<int>(s) || name.rfind("BM_EndToEnd", 0) == 0 ||
                name.rfind("BM_Simulator", 0) == 0)
                continue;
            const double ratio = ref != Fps().end() ? fps / ref->second : 0.0;
            std::printf("%-44s %-9s %10.1f %18.3f\n", name.c_str(), Sets()[s].name, fps, ratio);
        }
    }
    // End to end: the simulator's own pictures are the reference.
    const auto simRef = Fps().find("BM_SimulatorRawDecode/real_time");
    for (const auto &[name, fps] : Fps()) {
        if (name.rfind("BM_EndToEnd", 0) != 0 && name.rfind("BM_SimulatorRawDecode", 0) != 0)
            continue;
        const double ratio = simRef != Fps().end() ? fps / simRef->second : 0.0;
        std::printf("%-44s %-9s %10.1f %18.3f\n", name.c_str(), "simulator", fps, ratio);
    }
}

void PrintResidentMemory()
{
    const FrameSet &set = Sets()[0];
    ClientThreads client(set.product, QRect(0, 0, 1920, 1080), false);
    client.AddThread([&](std::stop_token stop) { FramingLoop(client.m_app, client.m_outlets, set.stream, stop); });
    client.m_sink.WaitFor(1000);
    const long after1000 = ResidentKb();
    client.m_sink.WaitFor(20000);
    const long after20000 = ResidentKb();
    std::printf("\nresident memory, client path %s: %ld KB after 1,000 frames, %ld KB after 20,000 (%+ld KB)\n",
                set.name, after1000, after20000, after20000 - after1000);
}

int DumpFrames(const std::string &folder)
{
    for (const FrameSet &set : Sets())
        for (size_t i = 0; i < set.jpegs.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame-%s-%03zu.jpg", set.name, i);
            std::ofstream(folder + name, std::ios::binary) << set.jpegs[i];
        }
    return 0;
}

} // namespace

BENCHMARK(BM_RawDecode)->Args({0, 0})->Args({1, 0})->Args({0, TJFLAG_FASTDCT})->Args({1, TJFLAG_FASTDCT})->UseRealTime();
BENCHMARK(BM_Draw)->Args({0, 0})->Args({1, 0})->Args({0, 1})->UseRealTime();
BENCHMARK(BM_ClientPath)->Args({0, 0})->Args({1, 0})->Args({0, 1})->UseRealTime();
BENCHMARK(BM_SimulatorRawDecode)->UseRealTime();
BENCHMARK(BM_SimulatorMakePicture)->UseRealTime();
BENCHMARK(BM_EndToEnd)->UseRealTime();

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--dump-frames")
            return DumpFrames(argv[i + 1]);
    for (const FrameSet &set : Sets()) {
        size_t total = 0, smallest = SIZE_MAX, largest = 0;
        for (const auto &j : set.jpegs) {
            total += j.size();
            smallest = std::min(smallest, j.size());
            largest = std::max(largest, j.size());
        }
        std::printf("pictures %s: %zu, 4:2:2, %zu to %zu bytes (mean %zu)\n", set.name, set.jpegs.size(), smallest,
                    largest, total / set.jpegs.size());
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary();
    PrintResidentMemory();
    benchmark::Shutdown();
    return 0;
}
