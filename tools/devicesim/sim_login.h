// The device's accounts and sessions: /Login.cgi checks a user name and
// password against the accounts and opens a session (a new id per login) while
// fewer than the maximum number of users are logged in (else 202);
// /Getdeviceinfo.cgi answers the account's level and life time with the
// model's attached devices. A later command whose "Cookie" names a session
// this device opened and has since closed (a stale id) is refused with 401;
// /Getdeviceinfo.cgi needs an open session. The ONLINE section lists the open
// sessions.
//
// Control port: "login <words>":
//   account <user> <password> <level> <lifetime>   add or replace an account
//   clear                  remove every account
//   maxusers <n>           at most n open sessions (0: no limit)
//   badlogin 200|401       wrong credentials: 200 without "Session-ID=", or 401
//   drop                   close every session (their ids go stale)
//   sessions               the number of open sessions
//   devinfo <items>        the device-info items after the version texts
//                          (attached devices, R.E.T.R.); "devinfo model": the model's
//   multich <0|1|model>    the MULTICH value; "model": the model's
//   feature <hex>          the INF section's feature mask (bytes 20-23, little-endian)
#pragma once

#include "sim_http.h"
#include "sim_profiles.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

class Device;

struct SimAccount {
    std::string user;
    std::string password;
    int level = 30; // 30 administrator, 20 high user, 10 normal, 0 guest
    int lifeTime = -1; // minutes; -1 no limit
};

// "user:password:level:lifetime" (level and life time may be left out).
std::optional<SimAccount> ParseAccount(std::string_view text);

// The model's device-info items after the version texts: family A a master
// DMR (16, 8 or 4 channels by model) with R.E.T.R. and a PELCO slave; family B
// the camera with a slave on its second channel; family C the camera with a
// PELCO slave; family D its linked unit.
std::string ModelAttachedItems(const ModelProfile &profile);
int ModelMultiChannel(const ModelProfile &profile); // 1 for family B
// The INF feature mask the model reports: bit 1 (R.E.T.R.) for family A.
uint32_t ModelFeatureMask(const ModelProfile &profile);

class LoginState {
public:
    // Starts with the demo account "admin" / "admin" (administrator, no life
    // time); the program's --account options replace it.
    explicit LoginState(const ModelProfile &profile);

    void SetAccount(const SimAccount &account);
    void ClearAccounts();
    void SetMaxUsers(int maxUsers);
    void SetBadLoginStatus(int status);
    void DropSessions();
    size_t SessionCount() const;

    // False when the request's "Cookie" is a stale id (/Login.cgi is always
    // accepted).
    bool Accepts(const HttpRequest &request) const;

    HttpReply LoginReply(const HttpRequest &request);
    HttpReply DeviceInfoReply(const HttpRequest &request) const;
    // The device-info items after the version texts, as they stand.
    std::string AttachedItems() const;
    // The ONLINE section: 240 bytes, an entry of 24 bytes per open session (at
    // most ten) - the user name (16 bytes), 127.0.0.1, the account's level, then
    // channel, resolution and quality 0 - and zeros after the last.
    std::string OnlineEntries() const;

    // The control port's "login" words.
    std::string Control(Device &device, std::string_view words);

private:
    std::string NewSessionId();

    const ModelProfile m_profile;
    mutable std::mutex m_mutex;
    std::vector<SimAccount> m_accounts;
    // Open sessions: id and the account's user name.
    std::vector<std::pair<std::string, std::string>> m_sessions;
    std::set<std::string> m_closed; // ids of closed sessions
    int m_iMaxUsers = 0;
    int m_iBadLoginStatus = 200;
    std::string m_strAttachedItems;
    int m_iMultiChannel = 0;
    std::mt19937_64 m_random;
};

void RegisterLoginCommands(Device &device);

} // namespace devicesim
