// pty_session OUTPUT COMMAND [ARG...]
//
// Runs COMMAND as a terminal window runs its shell: as the leader of a session
// of its own whose controlling terminal is a new pseudo-terminal, in that
// terminal's foreground. What it writes to the terminal is copied to the file
// OUTPUT. Lines on standard input act on the terminal as a person at it does:
//
//   type TEXT   types TEXT, with \n for Enter
//   intr        types the interrupt character (Ctrl+C): INT to the foreground
//   close       closes the terminal (its master side), as a closed window does:
//               the kernel hangs it up (HUP to the session's leader and to the
//               foreground)
//
// Ends once COMMAND has ended, with its status as a shell gives it (128 + the
// signal for one that a signal ended); 125 when it could not be started.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

std::string Unescaped(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_session OUTPUT COMMAND [ARG...]\n");
        return 2;
    }
    const int output = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        std::perror(argv[1]);
        return 2;
    }
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        // As a terminal window starts its shell: every signal at its default
        // and none blocked, whatever this program was started with (a
        // script's background command ignores INT and QUIT).
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(125);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    std::string line;
    bool input = true;
    int status = 0;
    for (;;) {
        pollfd waits[2] = {{master, POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
        const int ready = ::poll(waits, 2, 100);
        if (ready < 0 && errno != EINTR)
            break;
        char buffer[4096];
        if (master >= 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                WriteAll(output, std::string(buffer, static_cast<size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                // Every holder of the terminal's other side has gone: nothing
                // more comes, and a master left open would only wake the poll.
                ::close(master);
                master = -1;
            }
        }
        if (input && (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input = false;
            } else {
                line.append(buffer, static_cast<size_t>(n));
            }
            size_t end;
            while ((end = line.find('\n')) != std::string::npos) {
                const std::string command = line.substr(0, end);
                line.erase(0, end + 1);
                if (master < 0)
                    continue;
                if (command == "intr") {
                    termios modes{};
                    ::tcgetattr(master, &modes);
                    WriteAll(master, std::string(1, static_cast<char>(modes.c_cc[VINTR])));
                } else if (command.rfind("type ", 0) == 0) {
                    WriteAll(master, Unescaped(command.substr(5)));
                } else if (command == "close") {
                    ::close(master);
                    master = -1;
                }
            }
        }
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
    }
    if (master >= 0) {
        // What the command wrote last, before it ended.
        char buffer[4096];
        ssize_t n;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            WriteAll(output, std::string(buffer, static_cast<size_t>(n)));
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
