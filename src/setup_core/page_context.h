// What a setup page, list or download works with: the device session, the
// section copies and their lock, the local settings, the notifier and the
// command exchange. The main window builds one for its setup sheet from the
// process state; tests build one over their own objects. Code of the setup
// sheet and the backup reaches process state only through it.
//
// The references outlive the sheet: the main window deletes the sheet before
// the state object goes.
#pragma once

#include "core/helpers.h"
#include "core/notifier.h"
#include "core/settings.h"
#include "core/sys_cfg_copies.h"
#include "net/cgi_request.h"
#include "net/live_view_link.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>

namespace vexlo {

// Sends commands to the device of the session.
class CommandExchange {
public:
    virtual ~CommandExchange() = default;
    // The session id of the current login ("Cookie"); empty without one.
    virtual std::string SessionId() const = 0;
    // Sends `request` with `body` (empty: no body) with the command channel's
    // usual time-outs. The body of a 200 reply goes to `reply` and its length to
    // `*replyLength`. 1 when the device answered 200 (command 13: once sent).
    virtual int Send(const CgiRequest &request, std::span<const uint8_t> body = {}, std::span<uint8_t> reply = {},
                     size_t *replyLength = nullptr, std::stop_token stop = {}) = 0;
};

// The device's command channel (TruneSendCommand) with the session id of the login.
class ChannelCommandExchange final : public CommandExchange {
public:
    std::string SessionId() const override;
    int Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t> reply,
             size_t *replyLength, std::stop_token stop) override;
};

// The device of the session as the sheet was opened on it.
struct DeviceSession {
    std::string productId;  // "K9P2", ...
    std::string firmware;   // four characters
    std::string macAddress; // twelve hex digits from the login reply
    uint8_t multiChannel = 0;
    uint32_t featureMask = 0;
    uint16_t userLevel = 0;
    bool hasPeripheralDvr = false; // an attached DVR of type 19, 22 or 23
    uint8_t attachedAddress = 0;   // the current attached device's address and type
    uint8_t attachedType = 0;
    uint8_t videoMode = 0;         // 0 NTSC (480 lines), 1 PAL (576 lines)
    uint16_t frameWidth = 0;       // the decoded live picture's size
    uint16_t frameHeight = 0;
    uint8_t retrRecord = 0;        // the client's R.E.T.R. alarm-record state

    ModelFamily Family() const { return ModelFamilyOf(productId); }
};

class IPlayerLink;
class SheetProgressBlock;

// The device a backup download connects to, and this machine's address for
// its Host line.
struct BackupEndpoint {
    std::string deviceAddress;
    uint16_t webPort = 80;
    std::string localAddress;
};

// What the network backup reaches outside the sheet. The main window fills it;
// a hook left empty does nothing (no device, no player).
struct BackupHooks {
    // The session's device as it is at the download's start.
    std::function<BackupEndpoint()> endpoint;
    // Play while downloading. The link lives as long as the main window, so a
    // player started for one download takes the next one (null: no player).
    IPlayerLink *playerLink = nullptr;
    // Moves the main window below the others without activating anything,
    // while the player is in front.
    std::function<void()> lowerMainWindow;
    // "PLAY" after a finished download: the player on the file.
    std::function<void(const std::string &file)> playFile;
};

struct PageContext {
    DeviceSession session;
    SysCfgCopies &sections;
    std::mutex &sectionsLock; // guards `sections`
    CSettingINI &settings;     // UI thread only while the sheet is open
    uint8_t &turboStep;        // "Turbo repeat step", kept beside the settings
    Notifier &notifier;
    CommandExchange &commands;
    float uiScale = 1.0f;      // screen DPI / 96
    LiveViewLink *liveView = nullptr; // none: no channel switch and no live picture
    // Clears the live view's alarm indication; true when one was shown. Empty
    // without a live view.
    std::function<bool()> resetAlarmState = {};
    BackupHooks backup{};      // the network backup's ties to the main window
    // The open sheet's progress bar (sheet_progress.h); none outside a sheet.
    // A worker keeps its own copy: after the sheet went its sends do nothing.
    std::shared_ptr<SheetProgressBlock> progress = {};
};

} // namespace vexlo
