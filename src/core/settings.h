// The program's local settings (Setting.ini, one section "[Ostrevane]") and the two
// folders every path is built from: the program folder and the desktop folder.
// Loaded once at start-up, saved when the main window is destroyed and when a
// firmware upgrade starts; other parts read and write the members directly.
//
// Threads: Load runs before any other thread starts, Save on the UI thread
// after the session's threads have stopped.
// A member that a worker (login, re-login, receive, compose, kernel-message,
// recorder) reads or writes while another thread may write it has one guard,
// named beside it: an atomic, DeviceAddressMutex() (below) for the device
// address group, or LocalPathMutex() (below) for the local folders. The other
// members are written only by Load or only on the UI thread before the threads
// that read them start.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vexlo {

class IniFile;

// Ours to choose: the built-in user name and the built-in private-range
// device address. Tests never contact that address: they supply a Setting.ini.
inline constexpr const char *kDefaultLoginUser = "admin";
inline constexpr const char *kDefaultDeviceAddress = "192.168.1.100";

// The one section of Setting.ini.
inline constexpr const char *kSettingSection = "Ostrevane";

// Guards the settings' "Server Name" (m_strDeviceAddress), m_wWebPort and
// m_szTypedHost, and the login's user and password: the command channel reads
// the address and rewrites it on whichever thread sends a command, the
// re-login and the recorders read the user. Every reader or writer of these
// members that can run while a worker runs takes it, and holds it only to copy
// or assign them (the pending network change's own lock is the one taken inside it).
std::mutex &DeviceAddressMutex();

// Guards the local paths m_strRecordPath, m_strSnapshotPath and
// m_strTriggerWavPath. The UI thread assigns them (the setup sheet's APPLY)
// while a stream runs; the receive thread copies the record folder when an
// alarm starts a recording and the snapshot folder when it saves a snapshot.
// A writer that can run while the session's threads run, and every reader off
// the UI thread, takes it, and holds it only to copy or assign them: never
// across a call into the file system. The UI thread, their only writer while
// the threads run, reads them without it.
std::mutex &LocalPathMutex();

class CSettingINI {
public:
    // Reads Setting.ini from the program folder (a missing file or key gives the
    // defaults; reading never creates the file), finds the desktop folder and
    // creates the record and snapshot folders. `turboStep` is
    // AppState::m_byTurboStep ("Turbo repeat step"). A file that is there but
    // cannot be read also gives the defaults; it is then never written over
    // (m_strLoadFailure).
    void Load(uint8_t &turboStep);
    // Load's reading of the keys from a profile already read, over the
    // defaults and the current values; m_strProgramFolder and m_strDesktopPath
    // must be set. Creates no folder.
    void ReadKeys(const IniFile &ini, uint8_t &turboStep);

    // Writes the 41 keys into Setting.ini, keeping every other line of the file,
    // as one atomic replacement. The password is never written. A failure leaves
    // the old file, is written to the debug trace and gives false. After a Load
    // that could not read the file, nothing is written (the values held are the
    // defaults, not the user's keys): the debug trace says so and it gives false.
    bool Save(uint8_t turboStep) const;

    // Program folder + "Setting.ini".
    std::string SettingsPath() const { return m_strProgramFolder + "Setting.ini"; }

    // Why Load could not read a Setting.ini that is there (a lease that its
    // holder did not let go within the bound, no read permission, not a regular
    // file); empty when Load read the file or found none. Written by Load only.
    std::string m_strLoadFailure;

    std::atomic<int32_t> m_iImageResolution{0}; // atomic: UI (command), login and re-login, compose (layout)
    int32_t m_iBrightness = 0;
    int32_t m_iContrast = 96;
    int32_t m_iSaturation = 0;
    // The login's user and password: DeviceAddressMutex() (typed in the login
    // window; read by the re-login and the recorders). The password is never
    // stored in the file.
    std::string m_strLoginPassword;
    std::string m_strLoginUser = kDefaultLoginUser;
    // "Server Name" (dotted IPv4 or host name), the web port and the typed host
    // below: DeviceAddressMutex().
    std::string m_strDeviceAddress = kDefaultDeviceAddress;
    uint16_t m_wWebPort = 80;
    // The host name a login resolved (written by the command channel;
    // at most 255 characters). When not empty, Save writes it as "Server Name"
    // instead of the resolved dotted address. Assign to set it; clear() it at the
    // start of every login exchange (command 0), so that a later login to a
    // dotted address does not save an old host name.
    std::string m_szTypedHost;
    int32_t m_iSubPort = 8888;
    uint16_t m_wZoomRatio = 100;
    uint16_t m_wFrameRate = 30;
    uint16_t m_wTargetBitRate = 400;
    uint16_t m_wPeakBitRate = 450;
    uint16_t m_wBitRateControlType = 1;
    uint8_t m_byResolutionType = 3;
    uint8_t m_byImageQuality = 0;
    std::atomic<uint8_t> m_byAlarmAutoSwitch{0}; // atomic: read by the receive thread
    uint16_t m_wSearchListHdd = 0;
    uint8_t m_bySearchListType = 0;
    uint16_t m_wSearchListMax = 128;
    std::atomic<uint8_t> m_bySelectedChannel{1}; // atomic: UI (strip), re-login, main window start, recorders
    std::atomic<uint16_t> m_wLastMac1{255}; // atomic: login worker, re-login, UI (device search, Save)
    std::atomic<uint16_t> m_wLastMac2{255}; // atomic: as m_wLastMac1
    uint8_t m_byRetrAlarmRecord = 1;
    std::atomic<uint8_t> m_byAlarmTriggerRecord{1}; // atomic: attached-device list (any thread), receive thread
    uint16_t m_wAlarmEnableButton = 3;
    std::atomic<int32_t> m_iAlarmTriggerQuality{0}; // atomic: UI (command), login and re-login
    int32_t m_iAlarmTriggerResolution = 1;
    uint32_t m_dwTriggerWavPathLow = 0;
    uint8_t m_byTriggerCloseHour = 0;
    uint8_t m_byTriggerCloseMin = 0;
    uint8_t m_byTriggerCloseDate = 0;
    std::string m_strDesktopPath; // no trailing "/"
    std::string m_strRecordPath; // created (one level) by Load; LocalPathMutex()
    std::string m_strSnapshotPath; // created (one level) by Load; LocalPathMutex()
    std::string m_strUpgradeFWPath; // always ends with "/" after Load
    std::string m_strUpgradeDvrFWPath; // never ends with "/" after Load
    std::string m_strProgramFolder; // ends with "/"; paths append names directly
    std::string m_strTriggerWavPath; // LocalPathMutex()
    std::string m_strNetworkFileDir;
    int32_t m_iDynamicDownload = 0;
    int32_t m_iWriteCD = 0;
    int32_t m_iWriteCDClose = 0;
    // "Disc Image Drives": image files, separated by ";", that the disc writer
    // offers as drives beside the system's (each written as "stdio:<file>").
    std::string m_strDiscImageDrives;
    std::vector<std::string> DiscImageDrives() const;
};

} // namespace vexlo
