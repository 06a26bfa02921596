#include "backup/core/cd_burner.h"

#include "backup/core/disc_write_rules.h"
#include "core/notifier.h"
#include "core/trace_log.h"
#include "platform/handle.h"
#include "platform/paths.h"
#include "platform/timings.h"

// libisoburn's header needs the other two first.
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <libisoburn/libisoburn.h>

#include <chrono>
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

void ShowText(const std::string &text)
{
    GetNotifier().ShowMessage(text);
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

// Moves the libraries' queued messages into the debug trace.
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
void WaitForWriteThreadEnd()
{
    constexpr int kWriteThreadEnded = 0x00020178;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms(Timing::DiscWriteThreadEndWait));
    while (!DrainMessages(kWriteThreadEnded)) {
        if (std::chrono::steady_clock::now() > deadline) {
            DebugTraceLine("Disc writer: libburn's write thread did not say it ended; going on");
            return;
        }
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
void EndCancelledWrite(BurnDrive *drive)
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

} // namespace

struct CCdBurner::Drive {
    DriveOwner info;
    BurnDrive *drive = nullptr;
    bool real = false; // a system drive (role 1), not an image file
};

CCdBurner::CCdBurner()
    : m_strPlayerPath(ProgramFolder() + "VideoPlayer")
    , m_strPlayerName("VideoPlayer")
{
}

CCdBurner::~CCdBurner()
{
    if (m_bApiOpen)
        DrainMessages();
}

int CCdBurner::Init(const std::string &fileName, IBurnProgress *progress,
    const std::vector<std::string> &imageDrives, bool scanSystemDrives)
{
    m_strBurnFileName = m_strSourceFile = fileName;
    m_pProgress = progress;
    m_bAbort = false;
    if (fileName.empty()) {
        ShowText("File name is not valid");
        return 0;
    }
    if (!m_bApiOpen) {
        if (!OpenLibraries()) {
            ShowText("An error occured. The type of error cannot be determined.");
            return 0;
        }
        m_bApiOpen = true;
    }
    m_drives.clear();
    if (scanSystemDrives) {
        Info *infos = nullptr;
        unsigned int count = 0;
        // The scan answers 0 while it is still going.
        for (int round = 0; round < 100 && burn_drive_scan(&infos, &count) == 0; ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::DiscStatusPoll)));
        for (unsigned int i = 0; infos && i < count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = {};
            if (burn_drive_get_adr(&infos[i], address) > 0)
                m_drives.push_back({address, std::string(infos[i].vendor) + " " + infos[i].product});
        }
        if (infos)
            burn_drive_info_free(infos);
    }
    for (const std::string &file : imageDrives)
        m_drives.push_back({"stdio:" + file, "stdio:" + file});
    DrainMessages();
    if (m_drives.empty()) {
        ShowText("The number of available devices is 0.");
        return 0;
    }
    return 1;
}

void CCdBurner::SetChoice(int driveIndex, bool closeDisc, const std::string &burnFileName, bool appendPlayer)
{
    m_iDriveIndex = driveIndex;
    m_bCloseDisc = closeDisc;
    m_strBurnFileName = burnFileName;
    m_bAppendPlayer = appendPlayer;
}

void CCdBurner::SetPlayerProgram(const std::string &path, const std::string &nameOnDisc)
{
    m_strPlayerPath = path;
    m_strPlayerName = nameOnDisc;
}

// Grabs the chosen drive; shows "Device could not be opened: " and its name when it cannot.
bool CCdBurner::OpenDrive(Drive &d)
{
    const bool known = m_iDriveIndex >= 0 && m_iDriveIndex < static_cast<int>(m_drives.size());
    Info *info = nullptr;
    if (known) {
        std::string address = m_drives[static_cast<size_t>(m_iDriveIndex)].address;
        if (isoburn_drive_scan_and_grab(reinterpret_cast<::burn_drive_info **>(&info), address.data(), 1) != 1
            && info) {
            burn_drive_info_free(info);
            info = nullptr;
        }
    }
    if (!info) {
        DrainMessages();
        ShowText("Device could not be opened: "
            + (known ? m_drives[static_cast<size_t>(m_iDriveIndex)].name : ""));
        return false;
    }
    d.info.Reset(info);
    d.drive = info[0].drive;
    d.real = burn_drive_get_drive_role(d.drive) == 1;
    return true;
}

int CCdBurner::CheckDisc()
{
    const std::string name = SplitFilePath(m_strBurnFileName).name;
    switch (CheckDiscFileName(name)) {
    case DiscNameCheck::Invalid:
        ShowText("File name is not valid");
        return 0;
    case DiscNameCheck::Extension:
        ShowText("The extension of file name should be (dvr)");
        return 0;
    case DiscNameCheck::Ok:
        break;
    }
    Drive d;
    if (!OpenDrive(d))
        return 0;
    if (d.real) {
        // A disc in a system drive: room for the file (and the player), and a
        // medium that takes a session. Image files take what they are given.
        uint64_t needed = m_qwExpectedSize;
        struct stat st { };
        if (m_bAppendPlayer && ::stat(m_strPlayerPath.c_str(), &st) == 0)
            needed += static_cast<uint64_t>(st.st_size);
        const off_t space = isoburn_disc_available_space(Iso(d.drive), nullptr);
        if (!FitsOnDisc(needed, space > 0 ? static_cast<uint64_t>(space) : 0)) {
            ShowText("No available space for writing CD.");
            return 0;
        }
        m_iMediaKind = MediaKindOfDrive(d.drive);
        if (m_iMediaKind == kMediaNone) {
            ShowText("NO DISC");
            return 0;
        }
        if (m_iMediaKind == kMediaNotWritable) {
            ShowText("Disc is non writable");
            return 0;
        }
    }
    int failure = 0;
    ImageOwner image = ReadLastSession(d.drive, failure);
    DrainMessages();
    if (!image) {
        ShowText("NO DISC");
        return 0;
    }
    std::vector<std::string> names;
    for (IsoNode *node : RootChildren(image.Get()))
        names.emplace_back(iso_node_get_name(node));
    if (ClashingName(name, names)) {
        ShowText("FileName is tha same as other existed file,please modify it");
        return 0;
    }
    return 1;
}

int CCdBurner::Burn()
{
    m_iLastResult = 0;
    if (!m_bApiOpen)
        return 0;
    if (m_strBurnFileName.empty()) {
        ShowText("Filename is not valid!");
        return 0;
    }
    auto progress = [this](int kind, int value) {
        if (m_pProgress)
            m_pProgress->BurnProgress(kind, value);
    };
    Drive d;
    if (!OpenDrive(d))
        return 1;
    if (d.real) {
        m_iMediaKind = MediaKindOfDrive(d.drive);
        if (m_iMediaKind == kMediaNone) {
            ShowText("NO DISC");
            progress(2, 0);
            return 0;
        }
    }
    progress(0, 0);

    // Owners are freed in reverse order: the disc after the drive went idle,
    // the image before the drive is released.
    int failure = 0;
    ImageOwner image = ReadLastSession(d.drive, failure);
    bool wrote = false;
    int result = 0;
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
        std::vector<NewFile> files {{SplitFilePath(m_strBurnFileName).name, m_strSourceFile}};
        if (m_bAppendPlayer) {
            struct stat st { };
            if (::stat(m_strPlayerPath.c_str(), &st) == 0)
                files.push_back({m_strPlayerName, m_strPlayerPath});
        }
        IsoDir *root = iso_image_get_root(image.Get());
        bool merged = true;
        for (const NewFile &f : files) {
            struct stat st { };
            if (::stat(f.source.c_str(), &st) != 0) {
                ShowText("Could not open file: " + f.source + ".");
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
                burn_write_opts_set_multi(writeOpts.Get(), m_bCloseDisc || emulated ? 0 : 1);
            }
            wrote = true;
            if (!writeOpts
                || burn_write_opts_auto_write_type(writeOpts.Get(), disc.Get(), reasons, 0)
                    == BURN_WRITE_NONE) {
                DebugTraceLine(std::string("Disc writer: no write type: ") + reasons);
                isoburn_cancel_prepared_write(Iso(d.drive), nullptr, 0);
                result = static_cast<int>(BurnResult::UnknownFormat);
            } else if (m_bAbort.load()) {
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
                    if (p.sectors > 0 && p.sector >= 0)
                        progress(1, static_cast<int>(static_cast<int64_t>(p.sector) * 100 / p.sectors));
                    if (m_bAbort.load() && !cancelled) {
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
                WaitForWriteThreadEnd();
                if (cancelled)
                    result = static_cast<int>(BurnResult::UserAborted);
                else if (isoburn_drive_wrote_well(Iso(d.drive)) != 1
                    || isoburn_activate_session(Iso(d.drive)) != 1)
                    result = static_cast<int>(BurnResult::Failed);
                else
                    progress(1, 100);
            }
            if (result == static_cast<int>(BurnResult::UserAborted))
                EndCancelledWrite(d.drive);
            isoburn_sync_after_write(Iso(d.drive), nullptr, 0);
        }
    }
    image.Reset();
    d.info.Reset(); // releases the drive
    DrainMessages();
    m_bAbort = false;
    progress(2, 0);
    m_iLastResult = result;
    if (!text.empty())
        ShowText(text);
    else if (wrote && result != 0)
        ShowText(BurnResultText(result));
    return 1;
}

} // namespace vexlo
