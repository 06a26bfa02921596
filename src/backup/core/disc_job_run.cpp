/*
 * Carries a disc job's reports across a pipe. In the child, DiscJobLineWriter turns each report
 * into one tab-separated line on a file descriptor. In the client, RunDiscJob spawns the child,
 * reads its output, cuts it at newlines and hands each line to DecodeDiscJobLine, which calls the
 * client's own IDiscJobReport. Every chunk read moves the silence deadline forward, so the "A"
 * lines the job writes while it waits are what keep it running. Only an "R" line makes the run
 * count as answered.
 */
#include "backup/core/disc_job_run.h"

#include "core/trace_log.h"
#include "platform/process.h"
#include "platform/timings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace vexlo {
namespace {

// A line longer than this is no line of the disc work.
constexpr size_t kMaxLineBytes = 64 * 1024;

// Tabs and line ends inside a field would split it.
std::string Field(const std::string &text)
{
    // Tabs and line ends are replaced, not escaped, so the receiving side gets a space where the
    // text had one.
    std::string out = text;
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

std::vector<std::string> SplitFields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // A line without tabs gives one field, and an empty line gives one empty field, so the
        // result is never empty. For example "P\t1\t50" gives "P", "1", "50", and a trailing tab
        // adds an empty last field.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool ToInt(const std::string &text, int &value)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An empty text is rejected explicitly because strtol would then leave end at the terminator
    // and pass. The range check matters where long is 64 bits: "99999999999" is refused.
    if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

void DiscJobLineWriter::Line(std::string line)
{
    line.push_back('\n');
    for (size_t done = 0; done < line.size();) {
        // A write may take only part of the line, so the rest is retried. With SIGPIPE ignored, a
        // closed pipe returns an error here and the rest of the line is dropped.
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the client has gone; the job ends on its own
        done += static_cast<size_t>(n);
    }
}

void DiscJobLineWriter::Text(const std::string &text)
{
    Line("T\t" + Field(text));
}

void DiscJobLineWriter::Progress(int kind, int value)
{
    Line("P\t" + std::to_string(kind) + "\t" + std::to_string(value));
}

void DiscJobLineWriter::MediaKind(int kind)
{
    Line("M\t" + std::to_string(kind));
}

void DiscJobLineWriter::Drive(const DiscDrive &drive)
{
    Line("D\t" + Field(drive.address) + "\t" + Field(drive.name));
}

void DiscJobLineWriter::Alive()
{
    Line("A");
}

void DiscJobLineWriter::Result(const BurnOutcome &outcome)
{
    Line("R\t" + std::to_string(outcome.returned) + "\t" + std::to_string(outcome.result));
}

bool DecodeDiscJobLine(const std::string &line, IDiscJobReport &report, BurnOutcome &outcome)
{
    const std::vector<std::string> f = SplitFields(line);
    int a = 0, b = 0;
    // f[0] always exists because SplitFields returns at least one field. A known tag with the
    // wrong field count or a non-numeric value falls through to the trace, like an unknown tag.
    if (f[0] == "T" && f.size() == 2)
        report.Text(f[1]);
    else if (f[0] == "P" && f.size() == 3 && ToInt(f[1], a) && ToInt(f[2], b))
        report.Progress(a, b);
    else if (f[0] == "M" && f.size() == 2 && ToInt(f[1], a))
        report.MediaKind(a);
    else if (f[0] == "D" && f.size() == 3)
        report.Drive({f[1], f[2]});
    else if (f[0] == "R" && f.size() == 3 && ToInt(f[1], a) && ToInt(f[2], b)) {
        // The run keeps reading after this line, so a later "R" line would overwrite the outcome.
        outcome = {a, b};
        return true;
    } else if (f[0] != "A")
        DebugTraceLine("Disc writer: an unknown line from the disc work: " + line.substr(0, 80));
    return false;
}

DiscJobEnd RunDiscJob(const std::string &program, const std::vector<std::string> &args, IDiscJobReport &report,
    const std::function<bool()> &aborted, BurnOutcome &outcome, std::stop_token stop)
{
    // The child's own polls and waits keep to the same scale as ours.
    char scale[64];
    std::snprintf(scale, sizeof scale, "VEXLO_TIME_SCALE=%g", TimeScale());
    PipedProcess child = SpawnProgramPiped(program, args, {scale});
    if (!child.result.ok) {
        DebugTraceLine("Disc writer: the disc work did not start: " + child.result.error);
        return DiscJobEnd::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto bound = std::chrono::milliseconds(Ms(Timing::DiscAnswerWait));
    auto deadline = Clock::now() + bound;
    std::string pending;
    bool answered = false;
    for (;;) {
        // The input is closed once; after that, aborted is no longer asked.
        if (child.input && aborted())
            child.input.Reset(); // Cancel: the job sees its input end
        if (stop.stop_requested()) {
            EndPipedProcess(child, true);
            return DiscJobEnd::Stopped;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            DebugTraceLine("Disc writer: the disc work was silent too long; ending it");
            EndPipedProcess(child, true);
            return DiscJobEnd::NoAnswer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd p {child.output.Get(), POLLIN, 0};
        // The wait is capped at one status poll, so abort and stop are checked at that pace even
        // while the child writes nothing.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, Ms(Timing::DiscStatusPoll))));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(child.output.Get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break; // the child has ended (or closed its output)
        // Any bytes count as an answer, even a partial line.
        deadline = Clock::now() + bound;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            // Answered is combined with OR, so lines after the result do not clear it.
            answered = DecodeDiscJobLine(pending.substr(0, end), report, outcome) || answered;
            pending.erase(0, end + 1);
        }
        // Only the tail that is still waiting for its newline is measured here, because complete
        // lines have already been removed.
        if (pending.size() > kMaxLineBytes) {
            DebugTraceLine("Disc writer: the disc work wrote no lines; ending it");
            EndPipedProcess(child, true);
            return DiscJobEnd::Failed;
        }
    }
    // Its output ended: the child has ended or is about to; reap it. A child
    // that closed its output and lives on is not waited for past the bound.
    const auto reapBy = Clock::now() + bound;
    while (!ProcessEnded(child) && Clock::now() < reapBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
    // The second argument is true only when the child has not yet ended by the reap bound.
    EndPipedProcess(child, !ProcessEnded(child));
    // A child that exits cleanly but never wrote an "R" line still counts as Failed.
    return answered ? DiscJobEnd::Answered : DiscJobEnd::Failed;
}

} // namespace vexlo
