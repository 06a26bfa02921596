// Other players' CPU per shown picture on the same pictures, for comparison
// with bench_client: ffplay and mpv, where they are installed. Each plays the
// pictures as a raw JPEG stream at the client's picture rate in software on an
// X display of its own (an Xvfb this program starts). Each plays a stream of
// one second and then the whole stream; the difference of its CPU time (user
// and system, of that process alone) between the two, over the difference of
// pictures, is its CPU per shown picture without its start and end. Without
// Xvfb or a player, its line says so and nothing is measured.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace bench {

struct PlayerRun {
    bool ran = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int status = -1;
};

// Where `program` is on PATH; empty when nowhere.
inline std::string FindOnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// Starts `argv` with `extraEnv` added to this process's environment, its output
// thrown away; 0 when it could not be started.
inline pid_t Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv)
{
    std::vector<char *> cargv;
    for (const std::string &a : argv)
        cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    for (char **e = environ; *e; ++e)
        envText.emplace_back(*e);
    std::vector<char *> cenv;
    for (const std::string &e : envText)
        cenv.push_back(const_cast<char *>(e.c_str()));
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Runs `argv` to its end; its own CPU time and the wall time it took.
inline PlayerRun RunToEnd(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv)
{
    PlayerRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, extraEnv);
    if (pid == 0)
        return run;
    rusage usage{};
    int status = 0;
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ran = true;
    run.status = status;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// An Xvfb of this program's own for the players: its display number, stopped
// with the object (by its own process id).
class OwnXvfb {
public:
    explicit OwnXvfb(int width, int height)
    {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // -displayfd: the server picks a free display and writes its number.
        m_pid = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, {});
        ::close(fds[1]);
        char text[16] = {};
        ssize_t got = 0;
        for (ssize_t n; got < static_cast<ssize_t>(sizeof text) - 1 && (n = ::read(fds[0], text + got, 1)) == 1;) {
            if (text[got] == '\n')
                break;
            ++got;
        }
        ::close(fds[0]);
        text[got] = 0;
        if (got > 0)
            m_display = std::string(":") + text;
    }
    ~OwnXvfb()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OwnXvfb(const OwnXvfb &) = delete;
    OwnXvfb &operator=(const OwnXvfb &) = delete;
    const std::string &Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// Prints one line per player: its CPU per shown picture on `pictures` played
// round and round to `count` pictures at `fps` a second, beside `clientMs`.
inline void ComparePlayers(const std::vector<std::string> &pictures, int width, int height, int fps, size_t count,
                           double clientMs)
{
    const std::string ffplay = FindOnPath("ffplay");
    const std::string mpv = FindOnPath("mpv");
    if ((ffplay.empty() && mpv.empty()) || pictures.empty() || fps <= 0) {
        std::printf("other players      none measured (%s)\n",
                    fps <= 0 ? "unpaced run" : "neither ffplay nor mpv is installed");
        return;
    }
    OwnXvfb display(std::max(width, 1024), std::max(2 * height, 768));
    if (display.Display().empty()) {
        std::printf("other players      none measured (no Xvfb to show them on)\n");
        return;
    }
    char folder[] = "/tmp/bench_client_XXXXXX";
    if (!::mkdtemp(folder))
        return;
    // The whole stream and its first second.
    const size_t shortCount = std::min<size_t>(static_cast<size_t>(fps), count / 2);
    const std::string stream = std::string(folder) + "/pictures.mjpeg";
    const std::string shortStream = std::string(folder) + "/first-second.mjpeg";
    for (const auto &[path, n] : {std::pair{stream, count}, std::pair{shortStream, shortCount}}) {
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < n; ++i)
            out << pictures[i % pictures.size()];
    }
    const std::string rate = std::to_string(fps);
    const std::vector<std::string> env = {"DISPLAY=" + display.Display(), "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy",
                                          "LIBGL_ALWAYS_SOFTWARE=1"};
    const auto args = [&rate](const std::string &player, const std::string &file) -> std::vector<std::string> {
        if (player == "ffplay")
            return {"-v", "quiet", "-nostats", "-autoexit", "-an", "-f", "mjpeg", "-framerate", rate, "-i", file};
        return {"--no-config", "--really-quiet", "--vo=x11", "--hwdec=no", "--no-audio",
                "--demuxer-lavf-format=mjpeg", "--demuxer-lavf-o=framerate=" + rate, file};
    };
    for (const auto &[name, program] : {std::pair{std::string("ffplay"), ffplay}, std::pair{std::string("mpv"), mpv}}) {
        if (program.empty()) {
            std::printf("%-18s not installed\n", name.c_str());
            continue;
        }
        PlayerRun runs[2];
        bool played = true;
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> argv{program};
            const std::vector<std::string> more = args(name, i == 0 ? shortStream : stream);
            argv.insert(argv.end(), more.begin(), more.end());
            runs[i] = RunToEnd(argv, env);
            played = played && runs[i].ran && WIFEXITED(runs[i].status) && WEXITSTATUS(runs[i].status) == 0;
        }
        if (!played || count <= shortCount) {
            std::printf("%-18s did not play the stream\n", name.c_str());
            continue;
        }
        const double ms = (runs[1].cpuSeconds - runs[0].cpuSeconds) * 1000.0 / static_cast<double>(count - shortCount);
        std::printf("%-18s %.3f ms per shown picture (%zu pictures in %.1f s, software output on Xvfb)\n",
                    name.c_str(), ms, count, runs[1].wallSeconds);
        if (clientMs > 0 && ms > 0)
            std::printf("client / %-9s %.2fx\n", name.c_str(), clientMs / ms);
    }
    std::filesystem::remove_all(folder);
}

} // namespace bench
