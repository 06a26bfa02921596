#include "platform/process.h"

#include "platform/sync.h"
#include "platform/timings.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char **environ;

namespace vexlo {
namespace {

// A child we started and have not reaped yet, with a process descriptor of
// its own for the reapers' waits (empty when none could be opened: such a child
// is reaped on the reapers' period, by the next start or ReapEndedChildren). A
// reaper's wait holds a share of the descriptor, so a reap elsewhere never
// closes one it polls.
struct TrackedChild {
    pid_t pid = -1;
    std::shared_ptr<const UniqueFd> processFd;
};

int OpenProcessFd(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Guards the list, the reapers' wake descriptors and the opener.
std::mutex g_childrenMutex;
std::vector<TrackedChild> g_children;
std::vector<int> g_reaperWakes;
ProcessFdOpener g_openProcessFd = OpenProcessFd;

void ReapLocked()
{
    std::erase_if(g_children, [](const TrackedChild &child) {
        int status = 0;
        const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
        return r == child.pid || r < 0; // ended, or no longer ours to wait for
    });
}

void Wake(int eventFd)
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd, &one, sizeof one);
}

} // namespace

SpawnResult SpawnProgram(const std::string &program, const std::vector<std::string> &args)
{
    return SpawnProgramWatched(program, args, {}).result;
}

namespace {

// The child's standard input and output, when they are to be pipes.
struct ChildPipes {
    int input = -1;
    int output = -1;
};

// Starts the program; `track` keeps it in the list that later spawns reap.
WatchedProcess Spawn(const std::string &program, const std::vector<std::string> &args,
    const std::vector<std::string> &environment, ChildPipes pipes, bool track)
{
    WatchedProcess watched;
    SpawnResult &out = watched.result;
    std::vector<std::string> argvText;
    argvText.reserve(args.size() + 1);
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    if (pipes.input >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, pipes.input, STDIN_FILENO);
    if (pipes.output >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, pipes.output, STDOUT_FILENO);
    // No descriptor of ours reaches the child (sockets, the logs).
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A process group of its own: a terminal's Ctrl-C to us does not end the player.
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attr, 0);

    std::vector<std::string> envText;
    std::vector<char *> envp;
    if (!environment.empty()) {
        // An added name replaces the inherited entry of that name.
        auto added = [&](std::string_view entry) {
            const std::string_view name = entry.substr(0, entry.find('='));
            return std::any_of(environment.begin(), environment.end(),
                [&](const std::string &e) { return std::string_view(e).substr(0, e.find('=')) == name; });
        };
        for (char **e = environ; e && *e; ++e)
            if (!added(*e))
                envText.emplace_back(*e);
        envText.insert(envText.end(), environment.begin(), environment.end());
        for (auto &e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    std::lock_guard lock(g_childrenMutex);
    ReapLocked();
    pid_t pid = -1;
    const int rc = ::posix_spawn(
        &pid, program.c_str(), &actions, &attr, argv.data(), envp.empty() ? environ : envp.data());
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        out.error = program + ": " + std::strerror(rc);
        return watched;
    }
    // Under the lock: the child cannot have been reaped yet.
    watched.processFd.Reset(g_openProcessFd(pid));
    if (track) {
        auto own = std::make_shared<UniqueFd>(
            watched.processFd ? ::fcntl(watched.processFd.Get(), F_DUPFD_CLOEXEC, 0) : -1);
        g_children.push_back({pid, std::move(own)});
        for (const int wake : g_reaperWakes)
            Wake(wake); // to watch this child too
    }
    out.ok = true;
    out.pid = pid;
    return watched;
}

} // namespace

WatchedProcess SpawnProgramWatched(const std::string &program, const std::vector<std::string> &args,
    const std::vector<std::string> &environment)
{
    return Spawn(program, args, environment, {}, true);
}

PipedProcess SpawnProgramPiped(const std::string &program, const std::vector<std::string> &args,
    const std::vector<std::string> &environment)
{
    PipedProcess child;
    // Our ends and the child's ends are all close-on-exec: no other program we
    // start keeps a pipe open (the child gets its ends as 0 and 1 by dup2).
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        child.result.error = program + ": " + std::strerror(errno);
        return child;
    }
    UniqueFd childInput(in[0]);
    child.input.Reset(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        child.result.error = program + ": " + std::strerror(errno);
        child.input.Reset();
        return child;
    }
    UniqueFd childOutput(out[1]);
    child.output.Reset(out[0]);
    WatchedProcess started = Spawn(program, args, environment, {in[0], out[1]}, false);
    child.result = std::move(started.result);
    child.processFd = std::move(started.processFd);
    if (!child.result.ok) {
        child.input.Reset();
        child.output.Reset();
    }
    return child;
}

void EndPipedProcess(PipedProcess &child, bool kill)
{
    if (!child.result.ok || child.result.pid <= 0)
        return;
    if (kill) {
        // Not reaped yet (the wait below is its only reap, on this thread), so
        // without a descriptor its process id still names this child.
        if (child.processFd)
            ::syscall(SYS_pidfd_send_signal, child.processFd.Get(), SIGKILL, nullptr, 0);
        else
            ::kill(child.result.pid, SIGKILL);
    }
    child.input.Reset();
    child.output.Reset();
    int status = 0;
    while (::waitpid(child.result.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.processFd.Reset();
    child.result.pid = -1;
    child.result.ok = false;
}

void SetProcessFdOpener(ProcessFdOpener opener)
{
    std::lock_guard lock(g_childrenMutex);
    g_openProcessFd = opener ? opener : OpenProcessFd;
}

void ReapEndedChildren()
{
    std::lock_guard lock(g_childrenMutex);
    ReapLocked();
}

ChildReaper::ChildReaper()
    : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_wake)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    {
        std::lock_guard lock(g_childrenMutex);
        g_reaperWakes.push_back(m_wake.Get());
    }
    try {
        m_thread = NamedThread("ChildReaper", [this](std::stop_token stop) { Run(std::move(stop)); });
    } catch (...) {
        std::lock_guard lock(g_childrenMutex);
        std::erase(g_reaperWakes, m_wake.Get());
        throw;
    }
}

ChildReaper::~ChildReaper()
{
    // The stop wakes the thread's wait at once; spawns stop waking it before
    // its descriptor closes.
    m_thread.Stop(kInfinite);
    std::lock_guard lock(g_childrenMutex);
    std::erase(g_reaperWakes, m_wake.Get());
}

void ChildReaper::Run(std::stop_token stop)
{
    const std::stop_callback wakeOnStop(stop, [this] { Wake(m_wake.Get()); });
    std::vector<std::shared_ptr<const UniqueFd>> watched;
    std::vector<pollfd> waits;
    while (!stop.stop_requested()) {
        // Reap what has ended, then wait for the rest to end or for a new child.
        watched.clear();
        bool unwatched = false;
        {
            std::lock_guard lock(g_childrenMutex);
            ReapLocked();
            for (const TrackedChild &child : g_children) {
                if (*child.processFd)
                    watched.push_back(child.processFd);
                else
                    unwatched = true;
            }
        }
        waits.assign(1, pollfd {m_wake.Get(), POLLIN, 0});
        for (const auto &fd : watched)
            waits.push_back({fd->Get(), POLLIN, 0});
        // A child without a descriptor tells no one that it ended: while one
        // is tracked, the wait ends after a period and the next turn's reap
        // asks each tracked child by its process id.
        const int waitMs = unwatched
            ? static_cast<int>(std::min<uint32_t>(Ms(Timing::ChildReapPoll), std::numeric_limits<int>::max()))
            : -1;
        if (::poll(waits.data(), waits.size(), waitMs) < 0 && errno != EINTR)
            return; // no wait possible: later starts and ReapEndedChildren reap
        if (waits[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake.Get(), &count, sizeof count);
        }
    }
}

namespace {

bool DescriptorReadable(int processFd)
{
    pollfd p {processFd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

bool ProcessEnded(int pid, int processFd)
{
    if (processFd >= 0)
        return DescriptorReadable(processFd);
    if (pid <= 0)
        return true;
    // The reapers take a child off the list under this lock as they reap it.
    std::lock_guard lock(g_childrenMutex);
    return std::none_of(
        g_children.begin(), g_children.end(), [pid](const TrackedChild &child) { return child.pid == pid; });
}

bool ProcessEnded(const PipedProcess &child)
{
    if (!child.result.ok || child.result.pid <= 0)
        return true;
    if (child.processFd)
        return DescriptorReadable(child.processFd.Get());
    // WNOWAIT: asked, not reaped; EndPipedProcess still waits for it.
    siginfo_t info {};
    int r = 0;
    while ((r = ::waitid(P_PID, static_cast<id_t>(child.result.pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0
        && errno == EINTR) {
    }
    return r < 0 || info.si_pid != 0; // ended, or no longer ours to ask
}

} // namespace vexlo
