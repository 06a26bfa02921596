// The disc writer's work on the medium: every call into libburn, libisofs and
// libisoburn (the drive scan, grabbing a drive, reading its last session, the
// disc check, the burn and its session merge). A library call on a drive or
// an image may never return (a medium that does not answer, an image whose
// sessions the library reads without end), so the client does this work in a
// process of its own, vexlo_disc, which it ends when the medium stays silent
// too long (CCdBurner, disc_job_run.h). The work reports what it finds and
// shows through IDiscJobReport; the process turns that into lines for the
// client.
//
// Threads: each job runs on the thread that calls it (the main thread of
// vexlo_disc, or a fuzz target); libburn runs threads of its own beneath.
#pragma once

#include "backup/core/disc_write_rules.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexlo {

struct DiscDrive {
    std::string address; // libburn's address ("stdio:/path" for an image file)
    std::string name; // shown in the settings dialog
};

// What a job tells its caller. Every loop that waits on the drive calls Alive
// once per status poll: the silence of a job is the silence of its medium.
class IDiscJobReport {
public:
    virtual ~IDiscJobReport() = default;
    virtual void Text(const std::string &text) = 0; // a text for the user
    virtual void Progress(int kind, int value) = 0; // as IBurnProgress
    virtual void MediaKind(int kind) = 0;
    virtual void Drive(const DiscDrive &drive) = 0;
    virtual void Alive() = 0;
};

// The drive and the choices a check or a burn works with.
struct DiscJobRequest {
    DiscDrive drive;
    std::string burnFileName; // the folder of the download and the name on the disc
    std::string sourceFile; // the download
    std::string playerPath;
    std::string playerName;
    bool closeDisc = false;
    bool appendPlayer = false;
    uint64_t expectedSize = 0;
};

// The system's drives; false (with its text) when the libraries do not start.
bool ScanSystemDrives(IDiscJobReport &report);

// The disc check past the name: the drive opens, a disc in a system drive
// has room and takes a session, the last session reads and holds no clashing
// name. 1 when fit to write; 0 with its text shown.
int CheckDiscOnDrive(const DiscJobRequest &request, IDiscJobReport &report);

// The burn: 0 when nothing was attempted, 1 otherwise; `result` is the
// BurnResult, NotBurned until a write has begun. `aborted` is asked once per
// status poll (Cancel).
struct BurnOutcome {
    int returned = 0;
    int result = static_cast<int>(BurnResult::NotBurned);
};
BurnOutcome BurnOnDrive(const DiscJobRequest &request, IDiscJobReport &report, const std::function<bool()> &aborted);

// The work's process: its arguments for a job ("scan", "check", "burn") and
// back. The arguments go to posix_spawn as a vector, never through a shell.
std::vector<std::string> DiscJobArguments(const std::string &job, const DiscJobRequest &request);
bool ParseDiscJobArguments(const std::vector<std::string> &args, std::string &job, DiscJobRequest &request);

} // namespace vexlo
