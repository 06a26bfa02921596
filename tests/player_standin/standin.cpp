// A stand-in for the player program in the link tests: speaks the player's
// side of the link and misbehaves on request. Started by the client's link as
// the player ({file, "DYNAMICLOAD=1"}, the socket in VEXLO_PLAYER_LINK); the
// test sets its behaviour in the environment it inherits:
//   VEXLO_STANDIN_LOG=<file>     every argument and record, one line each
//   VEXLO_STANDIN_MODE=<word>    normal | nohello | noack | wrongpeer | die | exit
//                                (exit: ends after the lock file was handed over)
//   VEXLO_STANDIN_STEP=<kb>      the ACK's report step (default 0)
//   VEXLO_STANDIN_ERROR_AFTER=<n> sends ERROR after n DATA records
//   VEXLO_STANDIN_HOLD_LOCK=<ms> takes the lock file when a download starts and
//                                holds it until the client closes the link, at most ms
// It ends on DONE or ERROR, when the client closes the link, or after 120 s
// (a bound only for a test that broke).
#include "backup/core/player_link_message.h"
#include "platform/file_lock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vexlo;

namespace {

FILE *g_log = nullptr;

void Log(const std::string &line)
{
    if (g_log) {
        std::fprintf(g_log, "%s\n", line.c_str());
        std::fflush(g_log);
    }
}

std::string Env(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

int Connect(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        return -1;
    return fd;
}

void SendAll(int fd, const std::string &bytes)
{
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string logPath = Env("VEXLO_STANDIN_LOG");
    if (!logPath.empty())
        g_log = std::fopen(logPath.c_str(), "a");
    std::string args = "args";
    for (int i = 1; i < argc; ++i)
        args += std::string(" [") + argv[i] + "]";
    Log(args);
    const std::string mode = Env("VEXLO_STANDIN_MODE", "normal");
    if (mode == "die") {
        Log("exit");
        return 3;
    }
    const std::string socketPath = Env("VEXLO_PLAYER_LINK");
    if (mode == "wrongpeer") {
        // A child of ours connects and claims to be us.
        const pid_t me = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = Connect(socketPath);
            if (fd >= 0)
                SendAll(fd, BuildLinkRecord(LinkType::Hello, static_cast<uint64_t>(me)));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        Log("exit");
        return 0;
    }
    const int fd = Connect(socketPath);
    if (fd < 0) {
        Log("no connection");
        return 2;
    }
    if (mode != "nohello")
        SendAll(fd, BuildLinkRecord(LinkType::Hello, static_cast<uint64_t>(::getpid())));
    const uint32_t step
        = static_cast<uint32_t>(std::strtoul(Env("VEXLO_STANDIN_STEP", "0").c_str(), nullptr, 10));
    const long errorAfter = std::strtol(Env("VEXLO_STANDIN_ERROR_AFTER", "-1").c_str(), nullptr, 10);
    const long holdLockMs = std::strtol(Env("VEXLO_STANDIN_HOLD_LOCK", "0").c_str(), nullptr, 10);

    std::string lockPath;
    long dataRecords = 0;
    LinkRecordStream stream;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            Log("closed");
            break;
        }
        stream.Append(buffer, static_cast<size_t>(n));
        LinkRecord r;
        LinkParse parsed;
        bool end = false;
        while (!end && (parsed = stream.Next(r)) == LinkParse::Ok) {
            switch (r.type) {
            case LinkType::Lock:
                lockPath = r.path;
                Log("LOCK " + r.path);
                if (mode == "exit") {
                    Log("exit");
                    return 0;
                }
                break;
            case LinkType::Path:
                Log("PATH " + r.path);
                break;
            case LinkType::Start:
                Log("START");
                if (mode != "noack")
                    SendAll(fd, BuildLinkRecord(LinkType::Ack, step));
                if (holdLockMs > 0 && !lockPath.empty()) {
                    FileLock lock;
                    lock.Acquire(lockPath, 1000, {});
                    Log("holding the lock");
                    // Records that come meanwhile stay unread until the
                    // lock is given back.
                    pollfd closed {fd, POLLRDHUP, 0};
                    ::poll(&closed, 1, static_cast<int>(holdLockMs));
                }
                break;
            case LinkType::Data:
                Log("DATA " + std::to_string(r.value));
                if (++dataRecords == errorAfter)
                    SendAll(fd, BuildLinkRecord(LinkType::Error, 0));
                break;
            case LinkType::Done:
                Log("DONE " + std::to_string(r.value));
                end = true;
                break;
            case LinkType::Error:
                Log("ERROR " + std::to_string(r.value));
                end = true;
                break;
            default:
                Log("other " + std::to_string(static_cast<uint32_t>(r.type)));
                break;
            }
        }
        if (end)
            break;
        if (parsed == LinkParse::Bad) {
            Log("bad record");
            break;
        }
    }
    ::close(fd);
    Log("exit");
    return 0;
}
