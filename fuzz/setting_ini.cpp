// Fuzz target: Setting.ini as the settings load reads it (every key of the
// program's section over the defaults), on any file text.
#include "fuzz_check.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "platform/ini.h"

#include <string>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniFile ini(std::string(reinterpret_cast<const char *>(data), size));
    CSettingINI settings;
    settings.m_strProgramFolder = "/vexlo-fuzz/program/";
    settings.m_strDesktopPath = "/vexlo-fuzz/desktop";
    uint8_t turboStep = 5;
    settings.ReadKeys(ini, turboStep);

    FUZZ_CHECK(!settings.m_strUpgradeFWPath.empty() && settings.m_strUpgradeFWPath.back() == '/');
    FUZZ_CHECK(!settings.m_strRecordPath.empty() && !settings.m_strSnapshotPath.empty());
    FUZZ_CHECK(settings.m_strLoginPassword.empty()); // never read from the file
    // The recording file's header takes the device address as four numbers.
    uint8_t address[4];
    SplitToIntegers(settings.m_strDeviceAddress, address, ".");
    return 0;
}
