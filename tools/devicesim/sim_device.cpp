/*
 * Holds one simulated device: the constructor builds every state object from the model profile,
 * then lets each command group fill the path-to-handler tables. Handle checks the session before
 * looking up the path, then passes the device itself to the handler. Because Register overwrites,
 * a group registered later replaces the handler an earlier group gave the same path.
 */
#include "sim_device.h"

namespace devicesim {

// Each state member reads m_profile, which is declared first in the class and so is built before
// them.
Device::Device(ModelProfile profile)
    : m_profile(std::move(profile)), m_sections(m_profile), m_login(m_profile), m_picture(m_profile)
    , m_backup(m_profile), m_serverLog(m_profile.family)
{
    // The plain table first; the groups replace the paths they model.
    RegisterBasicCommands(*this);
    RegisterSysCfgCommands(*this);
    RegisterLoginCommands(*this);
    RegisterStreamCommands(*this);
    RegisterKeyCommands(*this);
    RegisterPictureCommands(*this);
    RegisterPanelCommands(*this);
    RegisterFirmwareCommands(*this);
    RegisterBackupCommands(*this);
    RegisterServerLogCommands(*this);
    RegisterDvrKeyCommands(*this);
}

void Device::RegisterStream(const std::string &path, StreamHandler handler)
{
    m_streamHandlers[path] = std::move(handler);
}

const StreamHandler *Device::FindStream(const std::string &path) const
{
    const auto it = m_streamHandlers.find(path);
    return it == m_streamHandlers.end() ? nullptr : &it->second;
}

void Device::Register(const std::string &path, Handler handler)
{
    m_handlers[path] = std::move(handler);
}

bool Device::Knows(const std::string &path) const
{
    return m_handlers.count(path) != 0;
}

HttpReply Device::Handle(const HttpRequest &request)
{
    // The session check comes before the path lookup, so a refused request answers 401 even for a
    // path no group knows.
    if (!m_login.Accepts(request))
        return HttpReply{401, "", "text/plain"}; // a stale session id
    const auto it = m_handlers.find(request.path);
    if (it == m_handlers.end())
        return HttpReply{404, "Not Found", "text/plain"};
    return it->second(*this, request);
}

std::string Device::LastDnsRefresh() const
{
    // Connection threads may write and read this value at the same time, hence the mutex.
    std::lock_guard lock(m_mutex);
    return m_strLastDnsRefresh;
}

void Device::SetLastDnsRefresh(const std::string &value)
{
    std::lock_guard lock(m_mutex);
    m_strLastDnsRefresh = value;
}

} // namespace devicesim
