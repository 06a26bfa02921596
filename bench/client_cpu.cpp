// The real program's CPU per picture: the simulator program sends its live
// stream at 25 pictures a second (704 x 288 fields, PAL) and the client runs as
// its program runs it (the parts main() joins, in this process, on the Qt
// platform that QT_QPA_PLATFORM names: offscreen unless set, or an X display
// such as Xvfb's). The login window is answered as a person answers it. After
// a warm-up the process's CPU time (user and system, every thread of the
// client; the simulator is a process of its own) is taken over a measured
// stretch and divided by the pictures shown in it. Beside it: the raw
// TurboJPEG decode of the same pictures (the simulator's own picture maker,
// same size, quality and frames) to 3-byte BGR on one thread, the reference.
//
//   bench_client [--seconds S] [--warmup S] [--fps N] [--model K] [--pictures N]
//
// Then the same pictures (as many as the client showed, at its rate) played by
// ffplay and mpv where they are installed, with their CPU per shown picture
// (bench/player_compare.h); a comparison only.
//
// --fps 0 sends unpaced (the client's throughput). --pictures ends the measure
// after N pictures instead of after S seconds; the resident memory is printed
// at the measure's start and end, so a run of 20,000 pictures shows whether it
// stays flat.
#include "player_compare.h"
#include "proc_status.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"

#include "core/app_state.h"
#include "mainwnd/vexlo_dlg.h"
#include "mainwnd/video_surface.h"
#include "sim_stream.h"

#include <QApplication>

#include <turbojpeg.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Options {
    double seconds = 20;
    double warmup = 3;
    int fps = 25;
    uint64_t pictures = 0;
    std::string model = "K3T1";
};

bool Parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char *v = argv[++i];
        if (a == "--seconds")
            o.seconds = std::atof(v);
        else if (a == "--warmup")
            o.warmup = std::atof(v);
        else if (a == "--fps")
            o.fps = std::atoi(v);
        else if (a == "--pictures")
            o.pictures = std::strtoull(v, nullptr, 10);
        else if (a == "--model")
            o.model = v;
        else
            return false;
    }
    return o.seconds > 0 && o.warmup >= 0 && o.fps >= 0;
}

// The simulator's pictures of this size (its own picture maker, the frames it
// sends), and their mean size.
std::vector<std::string> SimulatorPictures(int width, int height, double &meanBytes)
{
    constexpr int kPictures = 48;
    std::vector<std::string> jpegs;
    size_t total = 0;
    for (int i = 0; i < kPictures; ++i) {
        jpegs.push_back(devicesim::MakeTestPicture(width, height, 1, i, 12, 34, i % 60, 70, false));
        total += jpegs.back().size();
    }
    meanBytes = static_cast<double>(total) / kPictures;
    return jpegs;
}

// The same pictures decoded as the client decodes them at the stream's rate:
// one picture per period, to the drawn form (4-byte pixels, top-down) in two
// slots taken in turn, the thread idle in between. What a decode costs when
// its code and tables are no longer warm from the picture before.
double PacedDecodeSeconds(const std::vector<std::string> &jpegs, int width, int height, int fps)
{
    tjhandle h = tjInitDecompress();
    std::vector<uint8_t> images(static_cast<size_t>(width) * height * 4 * 2);
    const auto period = std::chrono::microseconds(fps > 0 ? 1000000 / fps : 0);
    double spent = 0;
    int decoded = 0;
    for (size_t i = 0; i < jpegs.size(); ++i) {
        std::this_thread::sleep_for(period);
        uint8_t *slot = images.data() + (i % 2) * images.size() / 2;
        const double start = ThreadCpuSeconds();
        if (tjDecompress2(h, reinterpret_cast<const unsigned char *>(jpegs[i].data()), jpegs[i].size(), slot, width,
                          width * 4, height, TJPF_BGRX, 0) == 0)
            ++decoded;
        spent += ThreadCpuSeconds() - start;
    }
    tjDestroy(h);
    return decoded ? spent / decoded : 0;
}

// The raw decode of the pictures, round after round on one thread, to 3-byte
// BGR: CPU seconds per picture.
double RawDecodeSeconds(const std::vector<std::string> &jpegs, int width, int height)
{
    tjhandle h = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    int decoded = 0;
    const double start = ThreadCpuSeconds();
    for (int round = 0; round < 40; ++round)
        for (const std::string &j : jpegs) {
            if (tjDecompress2(h, reinterpret_cast<const unsigned char *>(j.data()), j.size(), out.data(), width,
                              width * 3, height, TJPF_BGR, TJFLAG_BOTTOMUP) == 0)
                ++decoded;
        }
    const double spent = ThreadCpuSeconds() - start;
    tjDestroy(h);
    return decoded ? spent / decoded : 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_client [--seconds S] [--warmup S] [--fps N] [--model K] [--pictures N]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);

    DevicesimProcess sim;
    std::string error;
    if (!sim.Start({"--model", o.model, "--account", "admin:secret:30"}, &error)) {
        std::fprintf(stderr, "bench_client: %s\n", error.c_str());
        return 1;
    }
    // Full size, PAL, a fixed set of pictures round and round (made once, so
    // the simulator's own work stays small).
    sim.Control("stream res=0 mode=1 quality=0 repeat=48 fps=" + std::to_string(o.fps));
    ClientProgramFolder folder(sim.Port(), "admin", {{"Image Resolution", "0"}});

    enum class Phase { Waiting, WarmUp, Measure, Done } phase = Phase::Waiting;
    Clock::time_point phaseStart;
    double cpu0 = 0, cpu1 = 0, wall = 0;
    uint32_t shown0 = 0, shown1 = 0;
    uint64_t direct0 = 0, direct1 = 0; // fields the surface doubled straight into the window
    long rss0 = 0, rss1 = 0;
    std::map<long, ThreadCpu> threads0, threads1;
    int width = 0, height = 0; // taken while the client runs: its state goes with it
    const auto step = [&](CVexloDlg *window) {
        if (!window || phase == Phase::Done)
            return;
        const uint32_t shown = g_lpApp->m_dwShownFrames.load();
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - phaseStart).count();
        if (phase == Phase::Waiting && shown > 0) {
            phase = Phase::WarmUp;
            phaseStart = now;
        } else if (phase == Phase::WarmUp && elapsed >= o.warmup) {
            phase = Phase::Measure;
            phaseStart = now;
            threads0 = ThreadCpuNow();
            cpu0 = ProcessCpuSeconds();
            shown0 = shown;
            direct0 = window->VideoArea()->DirectFieldPaints();
            rss0 = ProcStatusKb("VmRSS");
        } else if (phase == Phase::Measure &&
                   (o.pictures ? shown - shown0 >= o.pictures : elapsed >= o.seconds)) {
            cpu1 = ProcessCpuSeconds();
            threads1 = ThreadCpuNow();
            shown1 = shown;
            direct1 = window->VideoArea()->DirectFieldPaints();
            wall = elapsed;
            rss1 = ProcStatusKb("VmRSS");
            width = g_lpApp->m_wImageWidth.load();
            height = g_lpApp->m_wImageHeight.load();
            phase = Phase::Done;
            window->OnCommand(8202); // close
        }
    };
    // The step runs on the client's UI thread: every quarter second it wakes
    // that thread about once per six pictures, not twice per picture as the
    // tests' default period would, so what is measured is the client's own work.
    RunClient(folder, "secret", step, 250);
    if (phase != Phase::Done || shown1 <= shown0) {
        std::fprintf(stderr, "bench_client: the client showed no pictures to measure\n");
        return 1;
    }

    const uint32_t pictures = shown1 - shown0;
    const double clientMs = (cpu1 - cpu0) * 1000.0 / pictures;
    double meanBytes = 0;
    std::vector<std::string> jpegs;
    if (width > 0 && height > 0)
        jpegs = SimulatorPictures(width, height, meanBytes);
    const double rawMs = jpegs.empty() ? 0 : RawDecodeSeconds(jpegs, width, height) * 1000.0;
    const double pacedMs = jpegs.empty() ? 0 : PacedDecodeSeconds(jpegs, width, height, o.fps) * 1000.0;
    std::printf("pictures           %u of %dx%d (mean %.0f bytes) in %.1f s: %.2f shown per second\n", pictures,
                width, height, meanBytes, wall, pictures / wall);
    std::printf("client CPU         %.3f ms per picture (%.1f%% of one core)\n", clientMs,
                (cpu1 - cpu0) * 100.0 / wall);
    std::printf("raw decode         %.3f ms per picture (TurboJPEG to 3-byte BGR, one thread)\n", rawMs);
    std::printf("paced decode       %.3f ms per picture (the same, one every %d ms, to 4-byte rows)\n", pacedMs,
                o.fps > 0 ? 1000 / o.fps : 0);
    if (rawMs > 0)
        std::printf("client / raw       %.2fx\n", clientMs / rawMs);
    std::printf("per thread         ms per picture:");
    for (const auto &[name, ms] : ThreadCpuSpentMs(threads0, threads1))
        if (ms / pictures >= 0.001)
            std::printf(" %s %.3f", name.c_str(), ms / pictures);
    std::printf("\n");
    std::printf("paint              %llu of the %u pictures doubled as copied into the window's image\n",
                static_cast<unsigned long long>(direct1 - direct0), pictures);
    std::printf("resident memory    %ld KB at the start of the measure, %ld KB at its end\n", rss0, rss1);
    // The same pictures, as many as the client showed, played by others.
    bench::ComparePlayers(jpegs, width, height, o.fps, pictures, clientMs);
    return 0;
}
