/*
 * Simulates the device's login: accounts, sessions with random ids, the device-info reply and the
 * online-user table, all held by LoginState behind one mutex. LoginReply checks the user limit and
 * credentials and opens a session. DeviceInfoReply and OnlineEntries read sessions and accounts.
 * Accepts refuses requests whose Cookie names a dropped session. Control lets tests change these
 * settings and the feature mask in the INF section.
 */
#include "sim_login.h"

#include "sim_device.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace devicesim {
namespace {

constexpr const char *kMacAddress = "0013E2A1B2C3";
constexpr size_t kFeatureMaskOffset = 20;

bool ParseInt(std::string_view text, int &value)
{
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

HttpReply Text(int status, std::string body)
{
    return HttpReply {status, std::move(body), "text/plain"};
}

// Writes mask little-endian into bytes 20 to 23 of the INF section, so 0x01020304 is stored as 04
// 03 02 01. The section must hold at least 24 bytes. The result of the write-back with Set decides
// the answer.
std::string SetFeatureMask(Device &device, uint32_t mask)
{
    auto inf = device.Sections().Get("INF");
    if (!inf || inf->size() < kFeatureMaskOffset + 4)
        return "ERR no INF section";
    for (size_t i = 0; i < 4; ++i)
        (*inf)[kFeatureMaskOffset + i] = static_cast<char>((mask >> (8 * i)) & 0xFF);
    return device.Sections().Set("INF", *inf) ? "OK" : "ERR INF not stored";
}

} // namespace

// Takes "user:password[:level[:lifetime]]" and splits at every colon. "bob:pw:20" sets level 20
// and leaves lifeTime at SimAccount's default. An empty user, a non-numeric field or five fields
// give nullopt; an empty password is allowed.
std::optional<SimAccount> ParseAccount(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        parts.push_back(
            text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon == std::string_view::npos)
            break;
        at = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty())
        return std::nullopt;
    SimAccount account {std::string(parts[0]), std::string(parts[1])};
    if (parts.size() > 2 && !ParseInt(parts[2], account.level))
        return std::nullopt;
    if (parts.size() > 3 && !ParseInt(parts[3], account.lifeTime))
        return std::nullopt;
    return account;
}

std::string ModelAttachedItems(const ModelProfile &profile)
{
    switch (profile.family) {
    case Family::A: {
        // The DMR in front of the recorder: 16CH (14), 8CH (20) or 4CH (21) NETWORK DMR.
        const int masterType = profile.channels >= 16 ? 14 : profile.channels >= 8 ? 20 : 21;
        return "MASTERNUM=1;MID=1;MTYPE=" + std::to_string(masterType)
            + ";RETR=1;SLAVENUM=1;SID=2;STYPE=1;SPROTOCOL=1;";
    }
    case Family::B:
        return "LINKDEVICE=0;SLAVENUM=1;SID=1;STYPE=1;SPROTOCOL=0;";
    case Family::C:
        return "LINKDEVICE=0;SLAVENUM=1;SID=3;STYPE=1;SPROTOCOL=1;";
    case Family::D:
        return "LINKDEVICE=16;";
    }
    return {};
}

int ModelMultiChannel(const ModelProfile &profile)
{
    return profile.family == Family::B ? 1 : 0;
}

uint32_t ModelFeatureMask(const ModelProfile &profile)
{
    return profile.family == Family::A ? 0x1u : 0u;
}

// Seeds the session-id generator from std::random_device. It starts with one account: admin/admin
// at level 30 with lifetime -1.
LoginState::LoginState(const ModelProfile &profile)
    : m_profile(profile)
    , m_strAttachedItems(ModelAttachedItems(profile))
    , m_iMultiChannel(ModelMultiChannel(profile))
    , m_random(std::random_device {}())
{
    m_accounts.push_back(SimAccount {"admin", "admin", 30, -1});
}

// Accounts are keyed by user name, and an existing one is replaced whole.
void LoginState::SetAccount(const SimAccount &account)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(
        m_accounts.begin(), m_accounts.end(), [&](const SimAccount &a) { return a.user == account.user; });
    if (it != m_accounts.end())
        *it = account;
    else
        m_accounts.push_back(account);
}

void LoginState::ClearAccounts()
{
    std::lock_guard lock(m_mutex);
    m_accounts.clear();
}

void LoginState::SetMaxUsers(int maxUsers)
{
    std::lock_guard lock(m_mutex);
    // Negative counts become 0, which LoginReply treats as no limit.
    m_iMaxUsers = std::max(0, maxUsers);
}

void LoginState::SetBadLoginStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_iBadLoginStatus = status;
}

void LoginState::DropSessions()
{
    std::lock_guard lock(m_mutex);
    // Dropped ids go to m_closed, so Accepts refuses later requests that carry them.
    for (const auto &session : m_sessions)
        m_closed.insert(session.first);
    m_sessions.clear();
}

size_t LoginState::SessionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

// Login always passes, as does any request without a Cookie pair. An unknown Cookie also passes
// here, and DeviceInfoReply then answers it with 401.
bool LoginState::Accepts(const HttpRequest &request) const
{
    if (request.path == "/Login.cgi")
        return true;
    const auto cookie = request.Param("Cookie");
    if (!cookie)
        return true;
    std::lock_guard lock(m_mutex);
    return m_closed.count(*cookie) == 0;
}

// Formats one draw of m_random as 16 upper-case hex digits. It is called with m_mutex held, which
// also serialises use of the generator.
std::string LoginState::NewSessionId()
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(m_random()));
    return text;
}

HttpReply LoginState::LoginReply(const HttpRequest &request)
{
    const std::string user = request.Param("Username").value_or(std::string());
    const std::string password = request.Param("Password").value_or(std::string());
    std::lock_guard lock(m_mutex);
    // The limit is checked before the password, so once the limit is reached even a bad login gets
    // 202 with an empty body.
    if (m_iMaxUsers > 0 && m_sessions.size() >= static_cast<size_t>(m_iMaxUsers))
        return Text(202, "");
    const bool known = std::any_of(m_accounts.begin(), m_accounts.end(),
        [&](const SimAccount &a) { return a.user == user && a.password == password; });
    // With badlogin 200 the answer is 200 with "Login failed;"; any other configured status comes
    // back with an empty body.
    if (!known)
        return m_iBadLoginStatus == 200 ? Text(200, "Login failed;") : Text(m_iBadLoginStatus, "");
    const std::string id = NewSessionId();
    // Each login adds a session, so one user may hold several.
    m_sessions.emplace_back(id, user);
    return Text(200,
        "Session-ID=" + id + ";Firmware-Version=" + m_profile.firmware + ";Product-ID=" + m_profile.productId
            + ";MAC-Address=" + kMacAddress + ";Host-Name=SIM-" + m_profile.productId + ";");
}

HttpReply LoginState::DeviceInfoReply(const HttpRequest &request) const
{
    const auto cookie = request.Param("Cookie");
    std::lock_guard lock(m_mutex);
    // The cookie is tested inside the lambda, so a request without Cookie matches no session.
    const auto session = std::find_if(
        m_sessions.begin(), m_sessions.end(), [&](const auto &s) { return cookie && s.first == *cookie; });
    if (session == m_sessions.end())
        return Text(401, "");
    const auto account = std::find_if(
        m_accounts.begin(), m_accounts.end(), [&](const SimAccount &a) { return a.user == session->second; });
    // A session whose account was removed after login still answers, with level 0 and lifetime -1.
    const int level = account != m_accounts.end() ? account->level : 0;
    const int lifeTime = account != m_accounts.end() ? account->lifeTime : -1;
    return Text(200,
        "LIFETIME=" + std::to_string(lifeTime) + ";MULTICH=" + std::to_string(m_iMultiChannel)
            + ";VIDEOMODE=0;USERLEVEL=" + std::to_string(level)
            + ";Boot-Version=B101;2041-Version=C101;FPGA-Version=F101;" + m_strAttachedItems);
}

std::string LoginState::OnlineEntries() const
{
    constexpr size_t kEntryBytes = 24, kEntries = 10, kNameBytes = 16;
    std::string online(kEntryBytes * kEntries, '\0');
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_sessions.size() && i < kEntries; ++i) {
        char *entry = online.data() + kEntryBytes * i;
        const std::string &user = m_sessions[i].second;
        user.copy(entry, std::min(user.size(), kNameBytes - 1));
        const uint8_t loopback[4] = {127, 0, 0, 1};
        for (size_t k = 0; k < 4; ++k)
            entry[kNameBytes + k] = static_cast<char>(loopback[k]);
        const auto account = std::find_if(
            m_accounts.begin(), m_accounts.end(), [&](const SimAccount &a) { return a.user == user; });
        entry[20] = static_cast<char>(account != m_accounts.end() ? account->level : 0);
    }
    return online;
}

std::string LoginState::AttachedItems() const
{
    std::lock_guard lock(m_mutex);
    return m_strAttachedItems;
}

std::string LoginState::Control(Device &device, std::string_view words)
{
    std::istringstream in {std::string(words)};
    std::string word;
    in >> word;
    if (word == "account") {
        SimAccount account;
        // All four fields are required, and level and lifetime must read as ints.
        if (!(in >> account.user >> account.password >> account.level >> account.lifeTime))
            return "ERR usage: login account <user> <password> <level> <lifetime>";
        SetAccount(account);
        return "OK";
    }
    if (word == "clear") {
        ClearAccounts();
        return "OK";
    }
    if (word == "maxusers") {
        int n = 0;
        if (!(in >> n))
            return "ERR usage: login maxusers <n>";
        SetMaxUsers(n);
        return "OK";
    }
    if (word == "badlogin") {
        int status = 0;
        // Only 200 and 401 are accepted here, though SetBadLoginStatus takes any value.
        if (!(in >> status) || (status != 200 && status != 401))
            return "ERR usage: login badlogin 200|401";
        SetBadLoginStatus(status);
        return "OK";
    }
    if (word == "drop") {
        DropSessions();
        return "OK";
    }
    if (word == "sessions")
        return std::to_string(SessionCount());
    if (word == "devinfo") {
        // One whitespace-free word. "model" restores the profile's items, any other word replaces
        // them verbatim, and no word leaves them empty.
        std::string items;
        in >> items;
        std::lock_guard lock(m_mutex);
        m_strAttachedItems = items == "model" ? ModelAttachedItems(m_profile) : items;
        return "OK";
    }
    if (word == "multich") {
        std::string value;
        in >> value;
        int n = 0;
        if (value != "model" && !ParseInt(value, n))
            return "ERR usage: login multich <0|1|model>";
        std::lock_guard lock(m_mutex);
        m_iMultiChannel = value == "model" ? ModelMultiChannel(m_profile) : n;
        return "OK";
    }
    if (word == "feature") {
        std::string hex;
        in >> hex;
        uint32_t mask = 0;
        // Base 16 without a "0x" prefix: "1f" works, while "0x1f" stops at the x and is refused.
        const auto res = std::from_chars(hex.data(), hex.data() + hex.size(), mask, 16);
        if (hex.empty() || res.ec != std::errc() || res.ptr != hex.data() + hex.size())
            return "ERR usage: login feature <hex>";
        return SetFeatureMask(device, mask);
    }
    return "ERR unknown login command " + word;
}

void RegisterLoginCommands(Device &device)
{
    device.Register("/Login.cgi", [](Device &d, const HttpRequest &r) { return d.Login().LoginReply(r); });
    device.Register(
        "/Getdeviceinfo.cgi", [](Device &d, const HttpRequest &r) { return d.Login().DeviceInfoReply(r); });
    // The model's mask is written as soon as commands are registered; without an INF section of 24
    // bytes, INF is left untouched.
    SetFeatureMask(device, ModelFeatureMask(device.Profile()));
    // The lambda holds a reference to device, so it may be called only while device lives. Each
    // call reads the current sessions.
    device.Sections().SetOnlineSource([&device] { return device.Login().OnlineEntries(); });
}

} // namespace devicesim
