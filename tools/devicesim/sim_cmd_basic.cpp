// The device's command table. Every path answers 200 with an empty body until a
// command group gives it its own handler.
#include "sim_device.h"

namespace devicesim {

// Each path gets a handler that ignores both the device and the request and returns a
// default-constructed HttpReply.
void RegisterBasicCommands(Device &device)
{
    // The order of the table carries no meaning, because every entry receives the same handler.
    static const char *const paths[] = {
        "/Login.cgi",          "/Getvideo.cgi",        "/SetChannel.cgi",      "/Setresolution.cgi",
        "/Setquality.cgi",     "/Setbrcssa.cgi",       "/GetSysCfg.cgi",       "/Periodcommand.cgi",
        "/SetSysCfg.cgi",      "/UpgradeFW.cgi",       "/GetOnlineUser.cgi",   "/RS485Cmd.cgi",
        "/SetTrune.cgi",       "/Reboot.cgi",          "/Getdeviceinfo.cgi",   "/Getlog.cgi",
        "/SetRetr.cgi",        "/GetDvrHDD.cgi",       "/NetworkBk.cgi",       "/PTZReset.cgi",
        "/GetColor.cgi",       "/SetColor.cgi",        "/SyncTime.cgi",        "/GetSearchList.cgi",
        "/GetVersion.cgi",     "/CancelNB.cgi",        "/GetDvrName.cgi",      "/getDefaultLang.cgi",
        "/getIndexLang.cgi",   "/OV9653Zoom.cgi",      "/OV9653Rotate.cgi",    "/ClearLog.cgi",
        "/GetDvrDate.cgi",     "/SetDvrDate.cgi",      "/GetRecordSetting.cgi", "/SetRecordSetting.cgi",
        "/CancelUPFW.cgi",     "/SetBuzzer.cgi",       "/SearchPlayBack.cgi",
    };
    // The lambda captures nothing, so one stateless handler serves every path.
    for (const char *path : paths)
        device.Register(path, [](Device &, const HttpRequest &) { return HttpReply{}; });
}

} // namespace devicesim
