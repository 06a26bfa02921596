// vexlo_disc: the disc writer's work on the medium, one job per run, for the
// client (disc_job_run.h). Its standard output carries the job's reports as
// lines; the end of its standard input is Cancel. Its debug trace goes to
// standard error, which it shares with the client.
#include "backup/core/disc_job.h"
#include "backup/core/disc_job_run.h"

#include <atomic>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace vexlo;

namespace {

// True once the client has closed our input (Cancel) or has gone.
bool InputEnded()
{
    static bool ended = false;
    while (!ended) {
        pollfd p {STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        ended = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    }
    return ended;
}

} // namespace

int main(int argc, char **argv)
{
    // Ends with the client's thread that started it, never outliving the client.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 1;
    // A client that has gone shows as a failed write, not as our end.
    std::signal(SIGPIPE, SIG_IGN);

    std::string job;
    DiscJobRequest request;
    if (!ParseDiscJobArguments(std::vector<std::string>(argv + 1, argv + argc), job, request))
        return 2;
    DiscJobLineWriter out(STDOUT_FILENO);
    BurnOutcome outcome;
    if (job == "scan")
        outcome.returned = ScanSystemDrives(out) ? 1 : 0;
    else if (job == "check")
        outcome.returned = CheckDiscOnDrive(request, out);
    else
        outcome = BurnOnDrive(request, out, InputEnded);
    out.Result(outcome);
    return 0;
}
