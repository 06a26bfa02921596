/*
 * Loads and saves the Setting.ini keys held in CSettingINI's members, and hands out the two
 * mutexes that guard its shared members. Load sets the program folder first, reads the file once
 * and finds the desktop folder. ReadKeys then applies every key, using the desktop folder as the
 * default for the path keys, and only after that are the record and snapshot folders created. Save
 * reads the file again and sets its keys into that fresh copy, so keys and sections it does not
 * write are kept; it writes nothing after a Load that failed or never ran. DiscImageDrives splits
 * the hand-set drive list each time it is called.
 */
#include "core/settings.h"

#include "core/notifier.h"
#include "core/trace_log.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace vexlo {
namespace {

constexpr const char *kSection = kSettingSection;

// Reads an integer key into a member of any width: the value is taken as an
// unsigned 32-bit number and narrowed (a byte member keeps the low 8 bits).
template <typename T> void ReadInt(const IniFile &ini, const char *key, T &member, uint32_t def)
{
    member = static_cast<T>(ini.GetInt(kSection, key, def));
}

// Same reading for an atomic member, done with a single store so a worker reading it sees either
// the old value or the new one.
template <typename T> void ReadInt(const IniFile &ini, const char *key, std::atomic<T> &member, uint32_t def)
{
    member.store(static_cast<T>(ini.GetInt(kSection, key, def)));
}

// Uses the member's own value as the default, so a missing key leaves it as it is: without a
// "contrast" key m_iContrast stays 96. A negative int32_t survives the trip through uint32_t,
// because the cast back is modular.
template <typename T> void ReadCurrent(const IniFile &ini, const char *key, T &member)
{
    ReadInt(ini, key, member, static_cast<uint32_t>(member));
}

} // namespace

// A function-local static is built on the first call with thread-safe initialization, so any
// thread may take it first and the order of static initialization across files does not matter.
std::mutex &DeviceAddressMutex()
{
    static std::mutex m;
    return m;
}

// A separate lock from DeviceAddressMutex, so the path group and the address group never block
// each other.
std::mutex &LocalPathMutex()
{
    static std::mutex m;
    return m;
}

void CSettingINI::Load(uint8_t &turboStep)
{
    // Set first because SettingsPath and the alarm sound's default in ReadKeys both append names
    // to it.
    m_strProgramFolder = ProgramFolder();
    IniFile ini;
    // Cleared before each read, so a later Load that reads the file lets Save write again.
    m_strLoadFailure.clear();
    if (const FileResult r = ini.Load(SettingsPath()); !r.ok) {
        DebugTraceLine(
            "CSettingINI::Load: " + r.error + "; the defaults are used and the file is not saved over");
        m_strLoadFailure = r.error;
    }

    // DesktopFolder already falls back to the home folder; empty means neither exists.
    m_strDesktopPath = DesktopFolder();
    // Only reported to the user; the path keys then default to an empty string.
    if (m_strDesktopPath.empty())
        ShowTextId(4056);

    // Runs after the desktop folder is known, because the path keys default to it. It also runs
    // after a failed read.
    ReadKeys(ini, turboStep);
    // Created after ReadKeys, so the folders made are the ones the file names, or the desktop
    // fallback.
    CreateFolder(m_strRecordPath);
    CreateFolder(m_strSnapshotPath);
}

void CSettingINI::ReadKeys(const IniFile &ini, uint8_t &turboStep)
{
    ReadCurrent(ini, "brightness", m_iBrightness);
    ReadCurrent(ini, "contrast", m_iContrast);
    ReadCurrent(ini, "saturation", m_iSaturation);
    ReadInt(ini, "Image Resolution", m_iImageResolution, 1);
    // The current user name (the built-in name at first) is the default here, whereas "Server
    // Name" falls back to the built-in address whatever the member held.
    m_strLoginUser = ini.GetString(kSection, "Username", m_strLoginUser);
    m_strDeviceAddress = ini.GetString(kSection, "Server Name", kDefaultDeviceAddress);
    ReadCurrent(ini, "ServerPort", m_wWebPort);
    ReadCurrent(ini, "Sub Port Number", m_iSubPort);
    ReadInt(ini, "Zoom Ratio", m_wZoomRatio, 100);
    ReadInt(ini, "Frame Rate", m_wFrameRate, 30);
    ReadInt(ini, "Target Bit Rate", m_wTargetBitRate, 400);
    ReadInt(ini, "Peak Bit Rate", m_wPeakBitRate, 450);
    ReadInt(ini, "Control Bit Rate Type", m_wBitRateControlType, 1);
    ReadInt(ini, "Resolution Type", m_byResolutionType, 3);
    ReadInt(ini, "Image Quility", m_byImageQuality, 0);
    ReadInt(ini, "Selected Channel", m_bySelectedChannel, 1);
    ReadInt(ini, "Dynamic Download Option", m_iDynamicDownload, 0);
    ReadInt(ini, "Write CD Option", m_iWriteCD, 0);
    ReadInt(ini, "Write CD Close Option", m_iWriteCDClose, 0);
    ReadInt(ini, "Last Connection MAC1", m_wLastMac1, 255);
    ReadInt(ini, "Last Connection MAC2", m_wLastMac2, 255);
    ReadInt(ini, "Alarm Trigger Record", m_byAlarmTriggerRecord, 1);
    ReadInt(ini, "Alarm Enable Button", m_wAlarmEnableButton, 3);
    m_byRetrAlarmRecord = 1; // written, never read back
    // turboStep is a byte, so a file value of 300 is kept as 44.
    ReadInt(ini, "Turbo repeat step", turboStep, 5);
    ReadInt(ini, "Search List HDD", m_wSearchListHdd, 0);
    ReadInt(ini, "Search List Type", m_bySearchListType, 0);
    ReadInt(ini, "Search List Max Number", m_wSearchListMax, 128);
    ReadInt(ini, "Alarm Trigger Quality", m_iAlarmTriggerQuality, 0);
    ReadInt(ini, "Alarm Trigger Resolution", m_iAlarmTriggerResolution, 1);
    ReadInt(ini, "Trigger Wav Path LOWORD", m_dwTriggerWavPathLow, 0);
    ReadInt(ini, "Trigger Close Time Hour", m_byTriggerCloseHour, 0);
    ReadInt(ini, "Trigger Close Time Min", m_byTriggerCloseMin, 0);
    ReadInt(ini, "Trigger Close Time date", m_byTriggerCloseDate, 0);
    ReadInt(ini, "Alarm auto switch video", m_byAlarmAutoSwitch, 0);

    m_strRecordPath = ini.GetString(kSection, "Record Path", m_strDesktopPath);
    m_strSnapshotPath = ini.GetString(kSection, "Snapshot Path", m_strDesktopPath);
    m_strUpgradeFWPath = ini.GetString(kSection, "Upgrade FW Path", m_strDesktopPath);
    m_strUpgradeDvrFWPath = ini.GetString(kSection, "Upgrade DVR FW Path", m_strDesktopPath);
    m_strNetworkFileDir = ini.GetString(kSection, "Network File Directory", HomeFolder());
    // Set by hand only; Save leaves the key as it is in the file.
    m_strDiscImageDrives = ini.GetString(kSection, "Disc Image Drives", "");

    // Ensures a trailing "/" so file names can be appended: "/home/u/fw" becomes "/home/u/fw/",
    // and an empty value becomes "/".
    if (m_strUpgradeFWPath.empty() || m_strUpgradeFWPath.back() != '/')
        m_strUpgradeFWPath += '/';
    // Removes one trailing "/" only: "/fw/dvr/" becomes "/fw/dvr".
    if (!m_strUpgradeDvrFWPath.empty() && m_strUpgradeDvrFWPath.back() == '/')
        m_strUpgradeDvrFWPath.pop_back();

    // This default relies on m_strProgramFolder ending with "/".
    m_strTriggerWavPath = ini.GetString(kSection, "Trigger Wav Path", m_strProgramFolder + "alarm.wav");

    // Whatever the file held, an empty result falls back to the desktop folder, so Load's
    // CreateFolder and later file names start from a folder.
    if (m_strRecordPath.empty())
        m_strRecordPath = m_strDesktopPath;
    if (m_strSnapshotPath.empty())
        m_strSnapshotPath = m_strDesktopPath;
}

bool CSettingINI::Save(uint8_t turboStep) const
{
    // Empty only before Load has run, because Load sets it first; SettingsPath would then be the
    // bare "Setting.ini".
    if (m_strProgramFolder.empty()) {
        DebugTraceLine("CSettingINI::Save: no program folder (settings not loaded)");
        return false;
    }
    if (!m_strLoadFailure.empty()) {
        // The file now reads, perhaps, but the values held are the defaults:
        // writing them would replace the user's keys.
        DebugTraceLine(
            "CSettingINI::Save: not written: the load could not read the file (" + m_strLoadFailure + ")");
        return false;
    }
    const std::string path = SettingsPath();
    IniFile ini;
    // Read again rather than kept from Load, so lines set by hand in the meantime, such as "Disc
    // Image Drives", and other sections are carried over.
    if (const FileResult r = ini.Load(path); !r.ok) {
        // Writing now would drop the keys and sections we could not read.
        DebugTraceLine("CSettingINI::Save: " + r.error);
        return false;
    }
    // Both setters change only the copy in memory; nothing reaches the disk until ini.Save below.
    // number takes int32_t, so the 8- and 16-bit members and the atomic loads all fit exactly.
    auto text = [&](const char *key, const std::string &value) { ini.SetString(kSection, key, value); };
    auto number = [&](const char *key, int32_t value) { text(key, std::to_string(value)); };

    // This order is the order of the keys in a fresh file.
    number("brightness", m_iBrightness);
    number("contrast", m_iContrast);
    number("saturation", m_iSaturation);
    number("Image Resolution", m_iImageResolution);
    text("Username", m_strLoginUser);
    // A resolved host name is written instead of the dotted address it resolved to, so the next
    // Load reads the name back.
    text("Server Name", m_szTypedHost.empty() ? m_strDeviceAddress : m_szTypedHost);
    number("ServerPort", m_wWebPort);
    number("Sub Port Number", m_iSubPort);
    number("Zoom Ratio", m_wZoomRatio);
    number("Frame Rate", m_wFrameRate);
    number("Target Bit Rate", m_wTargetBitRate);
    number("Peak Bit Rate", m_wPeakBitRate);
    number("Control Bit Rate Type", m_wBitRateControlType);
    number("Resolution Type", m_byResolutionType);
    number("Image Quility", m_byImageQuality);
    number("Selected Channel", m_bySelectedChannel);
    number("Dynamic Download Option", m_iDynamicDownload);
    number("Write CD Option", m_iWriteCD);
    number("Write CD Close Option", m_iWriteCDClose);
    number("Last Connection MAC1", m_wLastMac1);
    number("Last Connection MAC2", m_wLastMac2);
    number("Alarm Trigger Record", m_byAlarmTriggerRecord);
    number("RETR Alarm Record", m_byRetrAlarmRecord);
    number("Alarm Enable Button", m_wAlarmEnableButton);
    number("Turbo repeat step", turboStep);
    number("Alarm Trigger Quality", m_iAlarmTriggerQuality);
    number("Alarm Trigger Resolution", m_iAlarmTriggerResolution);
    // Written through to_string of the uint32_t itself, because number would turn 3000000000 into
    // -1294967296.
    text("Trigger Wav Path LOWORD", std::to_string(m_dwTriggerWavPathLow));
    number("Trigger Close Time Hour", m_byTriggerCloseHour);
    number("Trigger Close Time Min", m_byTriggerCloseMin);
    number("Trigger Close Time date", m_byTriggerCloseDate);
    number("Alarm auto switch video", m_byAlarmAutoSwitch);
    number("Search List HDD", m_wSearchListHdd);
    number("Search List Type", m_bySearchListType);
    number("Search List Max Number", m_wSearchListMax);
    text("Record Path", m_strRecordPath);
    text("Snapshot Path", m_strSnapshotPath);
    text("Upgrade FW Path", m_strUpgradeFWPath);
    text("Upgrade DVR FW Path", m_strUpgradeDvrFWPath);
    text("Trigger Wav Path", m_strTriggerWavPath);
    text("Network File Directory", m_strNetworkFileDir);

    if (const FileResult r = ini.Save(path); !r.ok) {
        DebugTraceLine("CSettingINI::Save: " + r.error);
        return false;
    }
    return true;
}

// Splits on ";", trims spaces and tabs from each piece and drops pieces left empty. "a.iso;
// b.iso;;" gives the pieces "a.iso", " b.iso", "" and "", and the result is ["a.iso", "b.iso"]. An
// empty list gives an empty vector.
std::vector<std::string> CSettingINI::DiscImageDrives() const
{
    std::vector<std::string> files;
    size_t from = 0;
    // The "<=" makes the loop read the piece after the last ";", even when it is empty; from
    // passes size only after that piece.
    while (from <= m_strDiscImageDrives.size()) {
        size_t end = m_strDiscImageDrives.find(';', from);
        if (end == std::string::npos)
            end = m_strDiscImageDrives.size();
        std::string file = m_strDiscImageDrives.substr(from, end - from);
        const size_t first = file.find_first_not_of(" \t");
        const size_t last = file.find_last_not_of(" \t");
        if (first != std::string::npos)
            files.push_back(file.substr(first, last - first + 1));
        from = end + 1;
    }
    return files;
}

} // namespace vexlo
