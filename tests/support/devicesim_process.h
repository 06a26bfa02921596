// Runs the real devicesim program (from the test program's own bin/ folder) for
// an end-to-end test: started with its arguments, its "PORT" and "CONTROL"
// lines read from its standard output, ended with SIGTERM and waited for.
#pragma once

#include "net/blocking_socket.h"
#include "support/time_scale.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace vexlo::test {

// A picture's fingerprint as the simulator's "stream sent" lists it: the length,
// ":" and the FNV-1a 64 hash of the bytes in hex.
inline std::string PictureFingerprint(const void *bytes, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<const uint8_t *>(bytes)[i];
        h *= 1099511628211ull;
    }
    char entry[40];
    std::snprintf(entry, sizeof entry, "%zu:%016llx", size, static_cast<unsigned long long>(h));
    return entry;
}

class DevicesimProcess {
public:
    // False (with `error`) when the program does not start or prints no port.
    bool Start(const std::vector<std::string> &args, std::string *error)
    {
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devicesim").string();
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> cargv;
        for (std::string &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return Fail(error, "pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            m_pid = -1;
            return Fail(error, program + ": " + std::strerror(rc));
        }
        m_out = ::fdopen(out[0], "r");
        char line[128];
        while (m_out && std::fgets(line, sizeof line, m_out)) {
            unsigned port = 0;
            if (std::sscanf(line, "PORT %u", &port) == 1)
                m_wPort = static_cast<uint16_t>(port);
            else if (std::sscanf(line, "CONTROL %u", &port) == 1)
                m_wControlPort = static_cast<uint16_t>(port);
            const bool wantControl = std::find(args.begin(), args.end(), "--no-control") == args.end();
            if (m_wPort && (m_wControlPort || !wantControl))
                return true;
        }
        return Fail(error, "devicesim printed no port");
    }

    ~DevicesimProcess() { Terminate(); }

    // SIGTERM and wait; the exit status (-1 when not running).
    int Terminate()
    {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_out)
            std::fclose(m_out);
        m_out = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    uint16_t Port() const { return m_wPort; }
    uint16_t ControlPort() const { return m_wControlPort; }

    // One line to the control port; its answer without the line end ("ERR ..."
    // when none came within `waitMs` for each write and read: only a hang).
    std::string Control(const std::string &line, uint32_t waitMs = kUntestedWaitMs) const
    {
        CBlockingSocket s;
        std::string answer;
        try {
            s.Create();
            s.Connect(SocketAddress("127.0.0.1", m_wControlPort));
            const std::string text = line + "\n";
            s.Write(text.data(), static_cast<int>(text.size()), waitMs);
            char buf[4096];
            int n;
            bool timedOut = false;
            while ((n = s.Receive(buf, sizeof buf, waitMs, &timedOut)) > 0)
                answer.append(buf, static_cast<size_t>(n));
            if (timedOut)
                answer = "ERR no answer within " + std::to_string(waitMs) + " ms";
        } catch (const CBlockingSocketException &e) {
            answer = std::string("ERR ") + e.what();
        }
        s.CloseNoThrow();
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

    // The fingerprints of the pictures the stream sent (the simulator keeps the
    // last 1,000), oldest first.
    std::vector<std::string> SentPictures() const
    {
        std::istringstream in(Control("stream sent"));
        size_t count = 0;
        in >> count;
        std::vector<std::string> out;
        for (std::string e; in >> e;)
            out.push_back(e);
        return out;
    }

private:
    bool Fail(std::string *error, const std::string &why)
    {
        if (error)
            *error = why;
        return false;
    }

    pid_t m_pid = -1;
    std::FILE *m_out = nullptr;
    uint16_t m_wPort = 0;
    uint16_t m_wControlPort = 0;
};

} // namespace vexlo::test
