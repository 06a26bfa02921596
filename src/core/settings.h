// The program's local settings (Setting.ini, one section "[Ostrevane]") and the two
// folders every path is built from: the program folder and the desktop folder.
// Loaded once at start-up, saved when the main window is destroyed and when a
// firmware upgrade starts; other parts read and write the members directly.
#pragma once

#include <cstdint>
#include <string>

namespace vexlo {

class IniFile;

// Ours to choose: the built-in user name and the built-in private-range
// device address. Tests never contact that address: they supply a Setting.ini.
inline constexpr const char *kDefaultLoginUser = "admin";
inline constexpr const char *kDefaultDeviceAddress = "192.168.1.100";

// The one section of Setting.ini.
inline constexpr const char *kSettingSection = "Ostrevane";

class CSettingINI {
public:
    // Reads Setting.ini from the program folder (a missing file or key gives the
    // defaults; reading never creates the file), finds the desktop folder and
    // creates the record and snapshot folders. `turboStep` is
    // AppState::m_byTurboStep ("Turbo repeat step").
    void Load(uint8_t &turboStep);
    // Load's reading of the keys from a profile already read, over the
    // defaults and the current values; m_strProgramFolder and m_strDesktopPath
    // must be set. Creates no folder.
    void ReadKeys(const IniFile &ini, uint8_t &turboStep);

    // Writes the 41 keys into Setting.ini, keeping every other line of the file,
    // as one atomic replacement. The password is never written. A failure leaves
    // the old file, is written to the debug trace and gives false.
    bool Save(uint8_t turboStep) const;

    // Program folder + "Setting.ini".
    std::string SettingsPath() const { return m_strProgramFolder + "Setting.ini"; }

    int32_t m_iImageResolution = 0;
    int32_t m_iBrightness = 0;
    int32_t m_iContrast = 96;
    int32_t m_iSaturation = 0;
    std::string m_strLoginPassword; // typed in the login window; never stored in the file
    std::string m_strLoginUser = kDefaultLoginUser;
    std::string m_strDeviceAddress = kDefaultDeviceAddress; // "Server Name": dotted IPv4 or host name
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
    uint8_t m_byAlarmAutoSwitch = 0;
    uint16_t m_wSearchListHdd = 0;
    uint8_t m_bySearchListType = 0;
    uint16_t m_wSearchListMax = 128;
    uint8_t m_bySelectedChannel = 1;
    uint16_t m_wLastMac1 = 255;
    uint16_t m_wLastMac2 = 255;
    uint8_t m_byRetrAlarmRecord = 1;
    uint8_t m_byAlarmTriggerRecord = 1;
    uint16_t m_wAlarmEnableButton = 3;
    int32_t m_iAlarmTriggerQuality = 0;
    int32_t m_iAlarmTriggerResolution = 1;
    uint32_t m_dwTriggerWavPathLow = 0;
    uint8_t m_byTriggerCloseHour = 0;
    uint8_t m_byTriggerCloseMin = 0;
    uint8_t m_byTriggerCloseDate = 0;
    std::string m_strDesktopPath; // no trailing "/"
    std::string m_strRecordPath; // created (one level) by Load
    std::string m_strSnapshotPath; // created (one level) by Load
    std::string m_strUpgradeFWPath; // always ends with "/" after Load
    std::string m_strUpgradeDvrFWPath; // never ends with "/" after Load
    std::string m_strProgramFolder; // ends with "/"; paths append names directly
    std::string m_strTriggerWavPath;
    std::string m_strNetworkFileDir;
    int32_t m_iDynamicDownload = 0;
    int32_t m_iWriteCD = 0;
    int32_t m_iWriteCDClose = 0;
};

} // namespace vexlo
