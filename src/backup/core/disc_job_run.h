// The disc work's process and the client's side of it. vexlo_disc runs one
// job (disc_job.h) and writes what the job reports as lines on its standard
// output; the client reads them, hands them to its own IDiscJobReport, and
// ends the process when it stays silent longer than Timing::DiscAnswerWait
// (a medium that does not answer). Closing the process's standard input is
// Cancel: the job asks its drive to stop and ends once the drive is idle.
//
// The lines, one field per tab: "T text", "P kind value", "M kind",
// "D address name", "A" (alive), "R returned result" (the job's end).
//
// Threads: RunDiscJob blocks its caller up to the bound at a time, so it
// runs on a worker (the dialog worker, the download thread), never on the UI
// thread. It leaves no process behind: the child has ended and been reaped
// when it returns.
#pragma once

#include "backup/core/disc_job.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo {

enum class DiscJobEnd {
    Answered, // the job ended with its result
    NoAnswer, // silent past the bound: ended by us
    Failed, // could not start, or ended without its result
    Stopped, // our stop came first: ended by us
};

// Runs `program` (vexlo_disc or a stand-in) with the job's arguments.
// `aborted` is asked once per status poll; when it first says true the
// child's input is closed. `outcome` gets the job's result line. A stop
// ends the child at the next poll (the window that waits for it is going).
DiscJobEnd RunDiscJob(const std::string &program, const std::vector<std::string> &args, IDiscJobReport &report,
    const std::function<bool()> &aborted, BurnOutcome &outcome, std::stop_token stop = {});

// The process's side: writes each report as a line to `fd`.
class DiscJobLineWriter final : public IDiscJobReport {
public:
    explicit DiscJobLineWriter(int fd) : m_fd(fd) {}
    void Text(const std::string &text) override;
    void Progress(int kind, int value) override;
    void MediaKind(int kind) override;
    void Drive(const DiscDrive &drive) override;
    void Alive() override;
    void Result(const BurnOutcome &outcome);

private:
    void Line(std::string line);
    int m_fd;
};

// One line (without its newline) to `report`; true when it was the result.
bool DecodeDiscJobLine(const std::string &line, IDiscJobReport &report, BurnOutcome &outcome);

} // namespace vexlo
