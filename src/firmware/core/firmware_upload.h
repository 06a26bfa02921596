// The firmware upload: the road table, the four upload roads that send the
// firmware read by firmware_files.h, the road's cancel request and the version
// read of the upgrade window.
//
// Every road first opens a keep-alive connection (/Getvideo.cgi with "Fake=1",
// never read, closed when the road ends), then sends part by part (or record by
// record) either as 900-byte chunk commands of the command channel
// (/UpgradeFW.cgi) or, per part, as one raw /UpgradeFW2.cgi request on a
// connection of its own followed by the part's bytes in 1300-byte writes. The
// device is asked to reboot only with the last part.
//
// Threads: a road runs on the upgrade window's worker thread and reads the
// firmware it is given, which nobody changes while it runs. It reports through
// UpgradeReport from that thread. Every wait (connect, send, receive, pause,
// command) also watches `stop`: a stop ends the road at once with Stopped,
// silently; the window then sends the road's cancel request.
#pragma once

#include "core/helpers.h"
#include "firmware/core/firmware_files.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

enum class UpgradeRoad { None, ImageStream, ImageChunked, PartsStream, PartsChunked };

// Family B from "1013" streams the image, older B, and C and D, send it in
// chunks; family A from "1070" streams the parts, older A sends them in chunks;
// other families have no road. A firmware text that is not four characters
// counts as new.
UpgradeRoad ChooseUpgradeRoad(ModelFamily family, std::string_view firmware);
bool IsImageRoad(UpgradeRoad road);
bool IsStreamRoad(UpgradeRoad road);

// Where the roads connect: the device address ("Server Name", dotted) and web
// port, the session id ("Cookie") and this machine's address ("Host:").
struct UpgradeTarget {
    std::string address;
    uint16_t port = 0;
    std::string sessionId;
    std::string localAddress;
};
// The device at `address`:`port` with the login's session id, and this
// machine's address of the command channel as it is now.
UpgradeTarget UpgradeTargetFor(std::string address, uint16_t port, std::string sessionId);

// What a road tells its window while it runs (on the road's thread).
class UpgradeReport {
public:
    virtual ~UpgradeReport() = default;
    // "Upgrade" is to be disabled: once after the keep-alive (part roads),
    // before each record (image roads).
    virtual void DisableUpgrade() = 0;
    // After every chunk: bytes sent x 100 / total.
    virtual void Progress(int percent) = 0;
};

enum class UpgradeOutcome {
    Completed,         // every part sent: 4048, the window closes
    StartFailed,       // the keep-alive failed: 4077, the window stays open
    UploadFailed,      // a chunk, part header or part data failed: 4077, the window closes
    ImageStreamFailed, // the same on the image stream road: 4077, the window stays open
    Stopped,           // a stop asked for: nothing shown
};

// How the window ends a road: the text to show (0: none) and whether the
// window closes. Every outcome but Stopped re-enables "Upgrade" and resets
// and hides the progress bar.
struct UpgradeEnding {
    int textId = 0;
    bool closesWindow = false;
};
UpgradeEnding UpgradeEndingFor(UpgradeOutcome outcome);

inline constexpr int kTextUpgradeError = 4077;
inline constexpr int kTextOverwriteFlash = 4048;

// The four roads, named after the threads that ran them.
UpgradeOutcome UpgradeChunkedThread(const FirmwareParts &parts, const UpgradeTarget &target, UpgradeReport &report,
                                    std::stop_token stop);
UpgradeOutcome UpgradeStreamThread(const FirmwareParts &parts, const UpgradeTarget &target, UpgradeReport &report,
                                   std::stop_token stop);
UpgradeOutcome UpgradeImageChunkedThread(const FirmwareImage &image, const UpgradeTarget &target,
                                         UpgradeReport &report, std::stop_token stop);
UpgradeOutcome UpgradeImageStreamThread(const FirmwareImage &image, const UpgradeTarget &target,
                                        UpgradeReport &report, std::stop_token stop);

// The road's cancel request through the command channel, "Cookie" last:
// stream roads /CancelUPFW.cgi, chunked roads /UpgradeFW.cgi with
// "Upgrade=Cancel". Its result is not looked at. Nothing for road None. A stop
// of `stop` ends its waits at once.
void SendUpgradeCancel(UpgradeRoad road, const std::string &sessionId, std::stop_token stop = {});

// Family A's version read (/GetVersion.cgi): the reply body as text, cut at
// its first NUL and to 1023 bytes; nullopt when the exchange fails.
inline constexpr size_t kVersionTextMax = 1023;
std::optional<std::string> ReadDeviceVersion(const std::string &sessionId, std::stop_token stop = {});
// The version of an image device: the firmware text's first four characters
// as "%c.%c.%c.%c" ("1013" shows 1.0.1.3); a shorter text ends where it ends.
std::string ImageVersionText(std::string_view firmware);

// ---- the upgrade window's decisions --------------------------------------------

// The default image path: the "Upgrade FW Path" folder (ending with "/") and "KERNEL.BIN".
std::string DefaultImagePath(const std::string &upgradeFWPath);
// The file dialog's first folder: "Upgrade FW Path", or empty (the system's
// default) when it holds "UnKnown".
std::string InitialImageFolder(const std::string &upgradeFWPath);
// "Upgrade FW Path" after a file was picked: the path up to and including its
// last "/", or the whole text when it has none.
std::string ImageFolderOf(const std::string &pickedFile);
// The part folder after a folder was picked (path and "Upgrade DVR FW Path"):
// without a trailing "/".
std::string PartFolderOf(const std::string &pickedFolder);

// What goes to the device, for the user to confirm before it is sent (the
// format carries no checksum): each file or part with its size and SHA-256.
struct FirmwareFileLine {
    std::string name;
    uint64_t size = 0;
    std::string sha256; // lower-case hex
};
// The image file as one line (its records tile the file, so the hash is the file's).
std::vector<FirmwareFileLine> ImageFileLines(const std::string &path, const FirmwareImage &image);
std::vector<FirmwareFileLine> PartFileLines(const FirmwareParts &parts, PartTable table);
std::string Sha256Hex(std::string_view bytes);
std::string UpgradeConfirmationText(const std::vector<FirmwareFileLine> &lines);

} // namespace vexlo
