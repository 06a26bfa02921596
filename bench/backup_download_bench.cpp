// The network backup's download speed and memory: the simulator program sends
// a /NetworkBk.cgi block stream over loopback as fast as it can (data blocks
// of 2,048 bytes, then the end block), and the client's download
// (RunBackupDownload: the block parser, the file appended as the data arrive)
// takes it into a file. Beside it, in the same run and from the same stream:
// a plain loop that sends the same request, receives into a 64 KB buffer (or
// --plain-kb) and writes every byte it gets to a file, the reference. Rounds alternate the two
// and the best of each is printed, with the ratio (the goal is at least 0.9).
// The resident memory is printed after downloads of two sizes (the second
// eight times the first): it must not grow with the download's size.
//
//   bench_backup_download [--mb N] [--rounds R] [--folder DIR] [--plain-kb K]
#include "proc_status.h"
#include "support/devicesim_process.h"

#include "backup/core/backup_download.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    uint64_t mb = 256;
    int rounds = 3;
    size_t plainKb = 64; // the reference loop's receive buffer
    std::string folder = std::filesystem::temp_directory_path().string();
};

bool Parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        const char *v = argv[++i];
        if (a == "--mb")
            o.mb = std::strtoull(v, nullptr, 10);
        else if (a == "--rounds")
            o.rounds = std::atoi(v);
        else if (a == "--folder")
            o.folder = v;
        else if (a == "--plain-kb")
            o.plainKb = std::strtoull(v, nullptr, 10);
        else
            return false;
    }
    return o.mb >= 8 && o.rounds > 0 && o.plainKb > 0 && o.plainKb <= 64 * 1024;
}

BackupDownloadRequest Request(uint16_t port, uint64_t mb, const std::filesystem::path &target)
{
    BackupDownloadRequest r;
    r.deviceAddress = "127.0.0.1";
    r.webPort = port;
    r.localAddress = "127.0.0.1";
    r.query.sizeMB = static_cast<int>(mb);
    r.target = target;
    return r;
}

// The client's download; seconds, or a negative value when it did not complete.
double ClientDownload(const DevicesimProcess &sim, uint64_t mb, const std::filesystem::path &target)
{
    sim.Control("backup bytes=" + std::to_string(mb << 20));
    std::filesystem::remove(target);
    const BackupDownloadRequest request = Request(sim.Port(), mb, target);
    const BackupReports reports; // no dialog, no sheet, no player
    const Clock::time_point start = Clock::now();
    const int code = RunBackupDownload(request, {}, reports);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool whole = code == kBackupComplete && std::filesystem::file_size(target) == (mb << 20);
    std::filesystem::remove(target);
    return whole ? seconds : -1;
}

// The reference: the same request, then receive and write until the stream's
// last byte (data, block headers and the end block) is in.
double PlainDownload(const DevicesimProcess &sim, uint64_t mb, size_t bufferKb, const std::filesystem::path &target)
{
    const uint64_t data = mb << 20;
    sim.Control("backup bytes=" + std::to_string(data));
    const uint64_t blocks = (data + 2047) / 2048;
    const uint64_t stream = data + 8 * blocks + 8;
    const std::string text = NetworkBkRequest(Request(sim.Port(), mb, target).query, "127.0.0.1");
    const Clock::time_point start = Clock::now();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(sim.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    uint64_t got = 0;
    if (s >= 0 && fd >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::send(s, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        std::vector<char> buffer(bufferKb * 1024);
        while (got < stream) {
            const ssize_t n = ::recv(s, buffer.data(), buffer.size(), 0);
            if (n <= 0 || ::write(fd, buffer.data(), static_cast<size_t>(n)) != n)
                break;
            got += static_cast<uint64_t>(n);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (fd >= 0)
        ::close(fd);
    if (s >= 0)
        ::close(s);
    std::filesystem::remove(target);
    return got == stream ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_backup_download [--mb N (>= 8)] [--rounds R] [--folder DIR] [--plain-kb K]\n");
        return 2;
    }
    DevicesimProcess sim;
    std::string error;
    if (!sim.Start({"--model", "K9P2"}, &error)) {
        std::fprintf(stderr, "bench_backup_download: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path target = std::filesystem::path(o.folder) / "bench_backup_download.dvr";

    // Memory: a small download, then one eight times as large.
    const long rssStart = ProcStatusKb("VmRSS");
    const double small = ClientDownload(sim, o.mb / 8, target);
    const long rssSmall = ProcStatusKb("VmRSS");
    double bestClient = ClientDownload(sim, o.mb, target);
    const long rssLarge = ProcStatusKb("VmRSS");
    if (small < 0 || bestClient < 0) {
        std::fprintf(stderr, "bench_backup_download: the client's download did not complete\n");
        return 1;
    }
    double bestPlain = -1;
    for (int round = 0; round < o.rounds; ++round) {
        const double plain = PlainDownload(sim, o.mb, o.plainKb, target);
        const double client = ClientDownload(sim, o.mb, target);
        if (plain < 0 || client < 0) {
            std::fprintf(stderr, "bench_backup_download: round %d did not complete\n", round + 1);
            return 1;
        }
        bestPlain = bestPlain < 0 ? plain : std::min(bestPlain, plain);
        bestClient = std::min(bestClient, client);
    }
    const double mb = static_cast<double>(o.mb);
    std::printf("download            %llu MB, best of %d rounds each\n", static_cast<unsigned long long>(o.mb),
                o.rounds);
    std::printf("plain loop          %.3f s, %.1f MB/s of data (%zu KB receives)\n", bestPlain, mb / bestPlain,
                o.plainKb);
    std::printf("client download     %.3f s, %.1f MB/s of data\n", bestClient, mb / bestClient);
    std::printf("client / plain      %.2f of the plain loop's bytes per second\n", bestPlain / bestClient);
    std::printf("resident memory     %ld KB at the start, %ld KB after %llu MB, %ld KB after %llu MB (peak %ld KB)\n",
                rssStart, rssSmall, static_cast<unsigned long long>(o.mb / 8), rssLarge,
                static_cast<unsigned long long>(o.mb), ProcStatusKb("VmHWM"));
    return 0;
}
