// The simulated device: its model profile, its state (sections, reboots, ...)
// and the dispatch table from CGI path to handler. Each command group
// registers its handlers in a file of its own (sim_cmd_*.cpp); a path that no
// group knows answers 404.
#pragma once

#include "sim_backup.h"
#include "sim_cmd_dvr.h"
#include "sim_cmd_keys.h"
#include "sim_firmware.h"
#include "sim_http.h"
#include "sim_login.h"
#include "sim_picture.h"
#include "sim_profiles.h"
#include "sim_sections.h"
#include "sim_server_log.h"
#include "sim_stream.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace devicesim {

class Device;
using Handler = std::function<HttpReply(Device &, const HttpRequest &)>;
// A path answered on the connection itself, without a reply header (the live stream).
using StreamHandler = std::function<void(Device &, const HttpRequest &, StreamIo &)>;

class Device {
public:
    explicit Device(ModelProfile profile);

    // Replaces the handler of `path` (paths are case-exact).
    void Register(const std::string &path, Handler handler);
    bool Knows(const std::string &path) const;
    // Runs the handler of the request's path; 404 for an unknown path. Called
    // on the connection threads, one request at a time per connection.
    HttpReply Handle(const HttpRequest &request);
    void RegisterStream(const std::string &path, StreamHandler handler);
    // The stream handler of `path`, or null.
    const StreamHandler *FindStream(const std::string &path) const;

    const ModelProfile &Profile() const { return m_profile; }
    SectionStore &Sections() { return m_sections; }
    LoginState &Login() { return m_login; }
    StreamState &Stream() { return m_stream; }
    KeyState &Keys() { return m_keys; }
    PictureState &Picture() { return m_picture; }
    FirmwareState &Firmware() { return m_firmware; }
    BackupState &Backup() { return m_backup; }
    ServerLogState &ServerLog() { return m_serverLog; }
    DvrKeyState &DvrKeys() { return m_dvrKeys; }

    // /Reboot.cgi requests acted on.
    std::atomic<int> m_iReboots{0};
    // The "Refresh" value of the last DNS write.
    std::string LastDnsRefresh() const;
    void SetLastDnsRefresh(const std::string &value);

private:
    const ModelProfile m_profile;
    SectionStore m_sections;
    LoginState m_login;
    std::map<std::string, Handler> m_handlers; // filled by the constructor, read-only afterwards
    std::map<std::string, StreamHandler> m_streamHandlers; // likewise
    StreamState m_stream;
    KeyState m_keys;
    PictureState m_picture;
    FirmwareState m_firmware;
    BackupState m_backup;
    ServerLogState m_serverLog;
    DvrKeyState m_dvrKeys;
    mutable std::mutex m_mutex;
    std::string m_strLastDnsRefresh;
};

// The command groups.
void RegisterBasicCommands(Device &device);  // every path of the command table
void RegisterSysCfgCommands(Device &device); // /GetSysCfg.cgi, /SetSysCfg.cgi, /Reboot.cgi
void RegisterPanelCommands(Device &device);
void RegisterServerLogCommands(Device &device); // /Getlog.cgi, /ClearLog.cgi
void RegisterBackupCommands(Device &device); // /GetSearchList.cgi, /NetworkBk.cgi, /CancelNB.cgi  // /Setresolution.cgi, /Setquality.cgi, /SetRetr.cgi

} // namespace devicesim
