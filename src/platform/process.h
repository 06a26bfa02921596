// Starting another program of ours (the player) without a shell, and reaping
// the programs started once they have ended.
#pragma once

#include "platform/handle.h"
#include "platform/thread.h"

#include <string>
#include <vector>

namespace vexlo {

struct SpawnResult {
    bool ok = false;
    int pid = -1;
    std::string error; // the program and the system's reason when not ok
};

// Starts `program` with the argument vector {program, args...}: no shell, so a
// blank or a quote inside an argument stays inside it. The child gets no
// descriptor of ours beyond 0, 1 and 2, runs in a process group of its own and
// is not waited for; children that have ended are reaped by a running
// ChildReaper, by later calls and by ReapEndedChildren.
SpawnResult SpawnProgram(const std::string &program, const std::vector<std::string> &args);

// A started program together with a process descriptor (pidfd) that tells
// when it ends, opened before the child can be reaped, so it never names
// another process.
struct WatchedProcess {
    SpawnResult result;
    UniqueFd processFd; // readable once the process has ended
};

// As SpawnProgram, with `environment` ("NAME=value") added to ours.
WatchedProcess SpawnProgramWatched(const std::string &program, const std::vector<std::string> &args,
    const std::vector<std::string> &environment);

// True once program `pid`, started by SpawnProgram or SpawnProgramWatched, has
// ended; true for no program (no descriptor and no pid). Its process
// descriptor tells when it has one. Without one (the system refused
// pidfd_open) it runs until it is reaped: till then its number names it and
// no other process. Any thread; it may wait briefly while another thread
// starts a program.
bool ProcessEnded(int pid, int processFd);

// Reaps the children started by SpawnProgram and SpawnProgramWatched that have
// ended, without waiting for any that still runs. For the owner of a started
// program that has seen it end (its process descriptor turned readable), so
// that it does not stay behind as a zombie until the next start. Any thread;
// it may wait briefly while another thread starts a program.
void ReapEndedChildren();

// Reaps the children started by SpawnProgram and SpawnProgramWatched as they
// end, on a thread of its own ("ChildReaper") that waits on their process
// descriptors; so no started program stays a zombie, whatever window is open
// and whether or not an event loop runs. Only those children: it never waits
// for a process that another part started (piped helpers, QProcess). A child
// without a descriptor (the system refused pidfd_open: ENOSYS on a kernel
// before 5.3, EPERM in a sandbox) is reaped on a period instead
// (Timing::ChildReapPoll), by its own process id.
//
// The application owns one for its whole run. Spawns wake its thread to watch
// each new child; its owner's destruction stops and joins it.
class ChildReaper {
public:
    // Throws std::system_error when its descriptor or its thread cannot be made
    // (ended children are then reaped by later starts and ReapEndedChildren).
    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper &) = delete;
    ChildReaper &operator=(const ChildReaper &) = delete;

private:
    void Run(std::stop_token stop);

    UniqueFd m_wake; // an eventfd: a new child, or the stop
    NamedThread m_thread; // declared last: it goes before the descriptor it waits on
};

// A started helper program whose standard input and output are pipes of ours.
// Its owner reaps it (EndPipedProcess); it is not reaped by later spawns, so
// its process id names no other process until then.
struct PipedProcess {
    SpawnResult result;
    UniqueFd processFd; // readable once the process has ended
    UniqueFd input; // the child's standard input (closing it is the child's end of input)
    UniqueFd output; // the child's standard output
};

// As SpawnProgramWatched, with the child's standard input and output on pipes.
PipedProcess SpawnProgramPiped(const std::string &program, const std::vector<std::string> &args,
    const std::vector<std::string> &environment);

// Opens a process descriptor for `pid`, or returns -1 with errno set.
using ProcessFdOpener = int (*)(int pid);

// For tests: the starts from now on open their children's process descriptors
// with `opener` (one that fails stands for a system without them); nullptr
// gives back pidfd_open. Any thread.
void SetProcessFdOpener(ProcessFdOpener opener);

// True once the helper has ended (or never started). Without its process
// descriptor its process id is asked, without reaping it: only
// EndPipedProcess reaps a helper, so till then the number names it.
bool ProcessEnded(const PipedProcess &child);

// Ends the child when `kill` (SIGKILL through its process descriptor, or by
// its process id where it has none), then waits for it and reaps it; closes
// the pipes. Nothing when it never started.
void EndPipedProcess(PipedProcess &child, bool kill);

} // namespace vexlo
