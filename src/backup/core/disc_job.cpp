#include "backup/core/disc_job.h"

#include "backup/core/disc_write_rules.h"
#include "core/trace_log.h"
#include "platform/handle.h"
#include "platform/timings.h"

// libisoburn's header needs the other two first.
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <libisoburn/libisoburn.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace vexlo {
namespace {

// In C++ libburn declares its API inside namespace burn, while libisoburn's
// header names the same structures at global scope: the calls into libisoburn
// take the global names of the very same objects.
using namespace burn;
using Info = burn::burn_drive_info;
using BurnDrive = burn::burn_drive;
using BurnDisc = burn::burn_disc;
using WriteOpts = burn::burn_write_opts;

::burn_drive *Iso(BurnDrive *d)
{
    return reinterpret_cast<::burn_drive *>(d);
}

// The libraries are process-wide and stay open until the program ends, as the
// burner's session does: finishing them while a worker thread of libburn still
// winds down after a burn would free what that thread reads.
bool OpenLibraries()
{
    static const bool opened = [] {
        char message[1024] = {};
        if (isoburn_initialize(message, 0) != 1) {
            DebugTraceLine(std::string("Disc writer: the libraries did not start: ") + message);
            return false;
        }
        // Their messages go to our trace, not to the terminal.
        char queue[] = "ALL", print[] = "NEVER", prefix[] = "disc: ";
        burn_msgs_set_severities(queue, print, prefix);
        return true;
    }();
    return opened;
}

// Sends the libraries' queued messages to the trace; true when one of them had
// the code `watch`.
bool DrainMessages(int watch = 0)
{
    char minimum[] = "ALL";
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0, osErrno = 0;
    bool seen = false;
    while (burn_msgs_obtain(minimum, &code, text, &osErrno, severity) == 1) {
        DebugTraceLine(std::string("disc: ") + severity + " " + text);
        seen = seen || (watch != 0 && code == watch);
    }
    return seen;
}

// libburn's write thread reports the drive idle a moment before it lets go of
// the drive's transfer buffer, and only then says "Write thread on drive N
// ended". A session activation begun in that moment writes through a buffer
// the thread then frees. So after a write the burner waits for that word
// (bounded: a library that does not say it costs the wait, nothing more).
// The bound is the library's own pace, not the device's: it is not scaled with
// the time table, since the word comes as soon as the thread ends and a shorter
// bound only lets the activation race the thread on a loaded machine.
void WaitForWriteThreadEnd(IDiscJobReport &report)
{
    constexpr int kWriteThreadEnded = 0x00020178;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(DefaultMs(Timing::DiscWriteThreadEndWait));
    while (!DrainMessages(kWriteThreadEnded)) {
        if (std::chrono::steady_clock::now() > deadline) {
            DebugTraceLine("Disc writer: libburn's write thread did not say it ended; going on");
            return;
        }
        report.Alive();
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
    }
}

void ReleaseDrive(Info *info)
{
    isoburn_drive_release(Iso(info[0].drive), 0);
    burn_drive_info_free(info);
}
void FreeImage(IsoImage *image)
{
    iso_image_unref(image);
}
void FreeReadOpts(isoburn_read_opts *o)
{
    isoburn_ropt_destroy(&o, 0);
}
void FreeImageOpts(isoburn_imgen_opts *o)
{
    isoburn_igopt_destroy(&o, 0);
}
void FreeDisc(BurnDisc *d)
{
    burn_disc_free(d);
}
void FreeWriteOpts(WriteOpts *o)
{
    burn_write_opts_free(o);
}

using DriveOwner = UniqueHandle<Info *, ReleaseDrive>;
using ImageOwner = UniqueHandle<IsoImage *, FreeImage>;
using ReadOptsOwner = UniqueHandle<isoburn_read_opts *, FreeReadOpts>;
using ImageOptsOwner = UniqueHandle<isoburn_imgen_opts *, FreeImageOpts>;
using DiscOwner = UniqueHandle<BurnDisc *, FreeDisc>;
using WriteOptsOwner = UniqueHandle<WriteOpts *, FreeWriteOpts>;

DiscStatus StatusOf(burn::burn_disc_status s)
{
    switch (s) {
    case BURN_DISC_EMPTY:
        return DiscStatus::Empty;
    case BURN_DISC_BLANK:
        return DiscStatus::Blank;
    case BURN_DISC_APPENDABLE:
        return DiscStatus::Appendable;
    case BURN_DISC_FULL:
        return DiscStatus::Full;
    default:
        return DiscStatus::Other;
    }
}

// Reads the disc's last session (an empty tree on a blank disc).
ImageOwner ReadLastSession(BurnDrive *drive, int &failure)
{
    ImageOwner image;
    ReadOptsOwner opts;
    failure = 0;
    if (isoburn_ropt_new(opts.Out(), 0) != 1) {
        failure = 1;
        return image;
    }
    isoburn_ropt_set_extensions(opts.Get(), isoburn_ropt_noacl | isoburn_ropt_noea | isoburn_ropt_noaaip);
    if (isoburn_read_image(Iso(drive), opts.Get(), image.Out()) != 1) {
        failure = 3;
        image.Reset();
    }
    return image;
}

int MediaKindOfDrive(BurnDrive *drive)
{
    int profile = 0;
    char profileName[80] = {};
    burn_disc_get_profile(drive, &profile, profileName);
    return MediaKindOf(StatusOf(isoburn_disc_get_status(Iso(drive))), profile);
}

// After a cancel the drive is idle before the image producer behind it has
// stopped: revoke the producer and wait until the buffer between them no longer
// takes input, so that nothing runs on into the freed disc.
void EndCancelledWrite(BurnDrive *drive, IDiscJobReport &report)
{
    isoburn_cancel_prepared_write(Iso(drive), nullptr, 0);
    bool lateReported = false;
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        int size = 0, freeBytes = 0;
        char *text = nullptr;
        const int status = isoburn_get_fifo_status(Iso(drive), &size, &freeBytes, &text);
        if (status < 0 || (status & 3) != 1)
            return;
        if (!lateReported &&
            std::chrono::steady_clock::now() - since > std::chrono::milliseconds(Ms(Timing::DiscCancelWait))) {
            DebugTraceLine("Disc writer: the image producer still runs after the cancel; waiting on");
            lateReported = true;
        }
        report.Alive();
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
    }
}

void FreeDirIter(IsoDirIter *iter)
{
    iso_dir_iter_free(iter);
}
using DirIterOwner = UniqueHandle<IsoDirIter *, FreeDirIter>;

std::vector<IsoNode *> RootChildren(IsoImage *image)
{
    std::vector<IsoNode *> out;
    DirIterOwner iter;
    if (iso_dir_get_children(iso_image_get_root(image), iter.Out()) < 0)
        return out;
    IsoNode *node = nullptr;
    while (iso_dir_iter_next(iter.Get(), &node) == 1)
        out.push_back(node);
    return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ClashingName(a, {std::string(b)}).has_value();
}

struct OpenedDrive {
    DriveOwner info;
    BurnDrive *drive = nullptr;
    bool real = false; // a system drive (role 1), not an image file
};

// Grabs the request's drive; shows "Device could not be opened: " and its name
// when it cannot.
bool OpenDrive(const DiscDrive &chosen, OpenedDrive &d, IDiscJobReport &report)
{
    Info *info = nullptr;
    if (!chosen.address.empty()) {
        std::string address = chosen.address;
        // bit0: load the tray. bit4: no table of content emulated on
        // overwritable media (image files among them). That emulation walks
        // from session to session by each session's recorded size; an image
        // whose recorded size runs past its end sends it reading on through
        // the whole addressable size of the pseudo-drive, for minutes. The
        // writer never uses that table: libisoburn finds the last session of
        // such media through the copy of its superblock at the start, and a
        // sequential disc's own table comes from the drive.
        constexpr int kLoadTray = 1, kNoEmulatedToc = 16;
        if (isoburn_drive_aquire(reinterpret_cast<::burn_drive_info **>(&info), address.data(),
                kLoadTray | kNoEmulatedToc)
                != 1
            && info) {
            burn_drive_info_free(info);
            info = nullptr;
        }
    }
    if (!info) {
        DrainMessages();
        report.Text("Device could not be opened: " + chosen.name);
        return false;
    }
    d.info.Reset(info);
    d.drive = info[0].drive;
    d.real = burn_drive_get_drive_role(d.drive) == 1;
    return true;
}

bool StartLibraries(IDiscJobReport &report)
{
    if (OpenLibraries())
        return true;
    report.Text("An error occured. The type of error cannot be determined.");
    return false;
}

} // namespace

bool ScanSystemDrives(IDiscJobReport &report)
{
    if (!StartLibraries(report))
        return false;
    Info *infos = nullptr;
    unsigned int count = 0;
    // The scan answers 0 while it is still going.
    for (int round = 0; round < 100 && burn_drive_scan(&infos, &count) == 0; ++round) {
        report.Alive();
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
    }
    for (unsigned int i = 0; infos && i < count; ++i) {
        char address[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], address) > 0)
            report.Drive({address, std::string(infos[i].vendor) + " " + infos[i].product});
    }
    if (infos)
        burn_drive_info_free(infos);
    DrainMessages();
    return true;
}

int CheckDiscOnDrive(const DiscJobRequest &request, IDiscJobReport &report)
{
    if (!StartLibraries(report))
        return 0;
    const std::string name = SplitFilePath(request.burnFileName).name;
    OpenedDrive d;
    if (!OpenDrive(request.drive, d, report))
        return 0;
    if (d.real) {
        // A disc in a system drive: room for the file (and the player), and a
        // medium that takes a session. Image files take what they are given.
        uint64_t needed = request.expectedSize;
        struct stat st { };
        if (request.appendPlayer && ::stat(request.playerPath.c_str(), &st) == 0)
            needed += static_cast<uint64_t>(st.st_size);
        const off_t space = isoburn_disc_available_space(Iso(d.drive), nullptr);
        if (!FitsOnDisc(needed, space > 0 ? static_cast<uint64_t>(space) : 0)) {
            report.Text("No available space for writing CD.");
            return 0;
        }
        const int kind = MediaKindOfDrive(d.drive);
        report.MediaKind(kind);
        if (kind == kMediaNone) {
            report.Text("NO DISC");
            return 0;
        }
        if (kind == kMediaNotWritable) {
            report.Text("Disc is non writable");
            return 0;
        }
    }
    int failure = 0;
    ImageOwner image = ReadLastSession(d.drive, failure);
    DrainMessages();
    if (!image) {
        report.Text("NO DISC");
        return 0;
    }
    std::vector<std::string> names;
    for (IsoNode *node : RootChildren(image.Get()))
        names.emplace_back(iso_node_get_name(node));
    if (ClashingName(name, names)) {
        report.Text("FileName is tha same as other existed file,please modify it");
        return 0;
    }
    return 1;
}

BurnOutcome BurnOnDrive(const DiscJobRequest &request, IDiscJobReport &report, const std::function<bool()> &aborted)
{
    BurnOutcome outcome;
    if (!StartLibraries(report))
        return outcome;
    auto progress = [&report](int kind, int value) { report.Progress(kind, value); };
    OpenedDrive d;
    if (!OpenDrive(request.drive, d, report)) {
        outcome.returned = 1;
        return outcome;
    }
    if (d.real) {
        const int kind = MediaKindOfDrive(d.drive);
        report.MediaKind(kind);
        if (kind == kMediaNone) {
            report.Text("NO DISC");
            progress(2, 0);
            return outcome;
        }
    }
    progress(0, 0);

    // Owners are freed in reverse order: the disc after the drive went idle,
    // the image before the drive is released.
    int failure = 0;
    ImageOwner image = ReadLastSession(d.drive, failure);
    bool wrote = false;
    int result = static_cast<int>(BurnResult::NotBurned); // until the write has begun
    std::string text;
    if (!image) {
        text = ImportFailureText(failure);
    } else {
        iso_image_set_volume_id(image.Get(), "QZBackup");
        // The new files, merged into the last session's tree: of two files of
        // the same name the later stays, the new one on a tie.
        struct NewFile {
            std::string name, source;
        };
        std::vector<NewFile> files {{SplitFilePath(request.burnFileName).name, request.sourceFile}};
        if (request.appendPlayer) {
            struct stat st { };
            if (::stat(request.playerPath.c_str(), &st) == 0)
                files.push_back({request.playerName, request.playerPath});
        }
        IsoDir *root = iso_image_get_root(image.Get());
        bool merged = true;
        for (const NewFile &f : files) {
            struct stat st { };
            if (::stat(f.source.c_str(), &st) != 0) {
                report.Text("Could not open file: " + f.source + ".");
                merged = false;
                break;
            }
            bool add = true;
            for (IsoNode *old : RootChildren(image.Get())) {
                if (!SameNameIgnoringCase(f.name, iso_node_get_name(old)))
                    continue;
                if (KeepNewFile(st.st_mtime, iso_node_get_mtime(old)))
                    iso_node_remove(old);
                else
                    add = false;
            }
            if (add
                && iso_tree_add_new_node(image.Get(), root, f.name.c_str(), f.source.c_str(), nullptr) < 0) {
                merged = false;
                break;
            }
        }
        ImageOptsOwner imageOpts;
        DiscOwner disc;
        if (!merged || isoburn_igopt_new(imageOpts.Out(), 0) != 1) {
            text = "There was an error while merging tracks!";
        } else {
            isoburn_igopt_set_level(imageOpts.Get(), 3);
            isoburn_igopt_set_extensions(imageOpts.Get(), isoburn_igopt_rockridge | isoburn_igopt_joliet);
            if (isoburn_prepare_disc(
                    Iso(d.drive), reinterpret_cast<::burn_disc **>(disc.Out()), imageOpts.Get())
                != 1) {
                result = static_cast<int>(BurnResult::Failed);
                wrote = true;
            }
        }
        if (disc) {
            WriteOptsOwner writeOpts(burn_write_opts_new(d.drive));
            char reasons[BURN_REASONS_LEN] = {};
            if (writeOpts) {
                burn_write_opts_set_perform_opc(writeOpts.Get(), 0);
                // Media whose sessions libisoburn emulates (image files,
                // overwriteable discs) stay appendable through the emulation;
                // libburn's own multi-session is for sequential media only.
                const bool emulated = isoburn_needs_emulation(Iso(d.drive)) == 1;
                burn_write_opts_set_multi(writeOpts.Get(), request.closeDisc || emulated ? 0 : 1);
            }
            wrote = true;
            if (!writeOpts
                || burn_write_opts_auto_write_type(writeOpts.Get(), disc.Get(), reasons, 0)
                    == BURN_WRITE_NONE) {
                DebugTraceLine(std::string("Disc writer: no write type: ") + reasons);
                isoburn_cancel_prepared_write(Iso(d.drive), nullptr, 0);
                result = static_cast<int>(BurnResult::UnknownFormat);
            } else if (aborted()) {
                isoburn_cancel_prepared_write(Iso(d.drive), nullptr, 0);
                result = static_cast<int>(BurnResult::UserAborted);
            } else {
                isoburn_disc_write(reinterpret_cast<::burn_write_opts *>(writeOpts.Get()),
                    reinterpret_cast<::burn_disc *>(disc.Get()));
                // Poll until the drive is idle. Cancel asks the drive to stop and
                // the loop waits on until it has; nothing is killed.
                bool cancelled = false;
                auto cancelledAt = std::chrono::steady_clock::now();
                bool lateReported = false;
                burn::burn_progress p {};
                while (burn_drive_get_status(d.drive, &p) != BURN_DRIVE_IDLE) {
                    report.Alive();
                    if (p.sectors > 0 && p.sector >= 0)
                        progress(1, static_cast<int>(static_cast<int64_t>(p.sector) * 100 / p.sectors));
                    if (!cancelled && aborted()) {
                        burn_drive_cancel(d.drive);
                        cancelled = true;
                        cancelledAt = std::chrono::steady_clock::now();
                    }
                    if (cancelled && !lateReported
                        && std::chrono::steady_clock::now() - cancelledAt
                            > std::chrono::milliseconds(Ms(Timing::DiscCancelWait))) {
                        DebugTraceLine("Disc writer: the drive is still busy after the cancel; waiting on");
                        lateReported = true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
                }
                WaitForWriteThreadEnd(report);
                if (cancelled) {
                    result = static_cast<int>(BurnResult::UserAborted);
                } else if (isoburn_drive_wrote_well(Iso(d.drive)) != 1
                    || isoburn_activate_session(Iso(d.drive)) != 1) {
                    result = static_cast<int>(BurnResult::Failed);
                } else {
                    result = static_cast<int>(BurnResult::Ok);
                    progress(1, 100);
                }
            }
            if (result == static_cast<int>(BurnResult::UserAborted))
                EndCancelledWrite(d.drive, report);
            isoburn_sync_after_write(Iso(d.drive), nullptr, 0);
        }
    }
    image.Reset();
    d.info.Reset(); // releases the drive
    DrainMessages();
    progress(2, 0);
    outcome.returned = 1;
    outcome.result = result;
    if (!text.empty())
        report.Text(text);
    else if (wrote && result != static_cast<int>(BurnResult::Ok))
        report.Text(BurnResultText(result));
    return outcome;
}

std::vector<std::string> DiscJobArguments(const std::string &job, const DiscJobRequest &request)
{
    return {job, request.drive.address, request.drive.name, request.burnFileName, request.sourceFile,
        request.playerPath, request.playerName, request.closeDisc ? "1" : "0", request.appendPlayer ? "1" : "0",
        std::to_string(request.expectedSize)};
}

bool ParseDiscJobArguments(const std::vector<std::string> &args, std::string &job, DiscJobRequest &request)
{
    if (args.size() != 10)
        return false;
    job = args[0];
    request.drive = {args[1], args[2]};
    request.burnFileName = args[3];
    request.sourceFile = args[4];
    request.playerPath = args[5];
    request.playerName = args[6];
    request.closeDisc = args[7] == "1";
    request.appendPlayer = args[8] == "1";
    char *end = nullptr;
    request.expectedSize = std::strtoull(args[9].c_str(), &end, 10);
    return end && *end == '\0' && (job == "scan" || job == "check" || job == "burn");
}

} // namespace vexlo
