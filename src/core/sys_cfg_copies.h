// The client's copies of the device's system-configuration sections. The
// system-config exchange fills them (one section, or all at once from the
// whole-configuration reply); the setup pages read them, change fields and send
// them back. The bytes are the device's; their fields are read and written
// through the section models of net/sys_cfg_sections.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vexlo {

// Section sizes in bytes (ONLINE: at most this many).
inline constexpr size_t kSysCfgINFBytes = 44;
inline constexpr size_t kSysCfgIPBytes = 24;
inline constexpr size_t kSysCfgSECUREBytes = 196;
inline constexpr size_t kSysCfgDNSBytes = 12;
inline constexpr size_t kSysCfgSMTPBytes = 440;
inline constexpr size_t kSysCfgFTPBytes = 104;
inline constexpr size_t kSysCfgPPPOEBytes = 68;
inline constexpr size_t kSysCfgSYSTEMBytes = 36;
inline constexpr size_t kSysCfgSNTPBytes = 36;
inline constexpr size_t kSysCfgIMGBytes = 12;
inline constexpr size_t kSysCfgRS485Bytes = 124;
inline constexpr size_t kSysCfgALARMBytes = 24;
inline constexpr size_t kSysCfgONLINEBytes = 240;
inline constexpr size_t kSysCfgDVRLIVEBytes = 772;
inline constexpr size_t kSysCfgDVROSDBytes = 20;
inline constexpr size_t kSysCfgDVRRECBytes = 132;
inline constexpr size_t kSysCfgPERIBytes = 16;

struct SysCfgCopies {
    std::array<uint8_t, kSysCfgINFBytes> m_SysCfgINF{};
    std::array<uint8_t, kSysCfgIPBytes> m_SysCfgIP{};
    std::array<uint8_t, kSysCfgSECUREBytes> m_SysCfgSECURE{};
    std::array<uint8_t, kSysCfgDNSBytes> m_SysCfgDNS{};
    std::array<uint8_t, kSysCfgSMTPBytes> m_SysCfgSMTP{};
    std::array<uint8_t, kSysCfgFTPBytes> m_SysCfgFTP{};
    std::array<uint8_t, kSysCfgPPPOEBytes> m_SysCfgPPPOEOld{}; // firmware older than the layout's threshold
    std::array<uint8_t, kSysCfgPPPOEBytes> m_SysCfgPPPOE{};
    std::array<uint8_t, kSysCfgSYSTEMBytes> m_SysCfgSYSTEM{};
    std::array<uint8_t, kSysCfgSNTPBytes> m_SysCfgSNTP{};
    std::array<uint8_t, kSysCfgIMGBytes> m_SysCfgIMG{};
    std::array<uint8_t, kSysCfgALARMBytes> m_SysCfgALARM{};
    std::array<uint8_t, kSysCfgRS485Bytes> m_SysCfgRS485{};
    std::array<uint8_t, kSysCfgONLINEBytes> m_SysCfgONLINE{};
    std::array<uint8_t, kSysCfgDVRLIVEBytes> m_SysCfgDVRLIVE{};
    std::array<uint8_t, kSysCfgDVRRECBytes> m_SysCfgDVRREC{};
    std::array<uint8_t, kSysCfgDVROSDBytes> m_SysCfgDVROSD{};
    std::array<uint8_t, kSysCfgPERIBytes> m_SysCfgPERI{};

    // The users online: how many the ONLINE section listed when a read of it
    // last succeeded (a read that fails keeps it); none before the first such
    // read, and the main window then shows no figure rather than a 0 that
    // nothing read.
    std::optional<uint8_t> m_byOnlineUsers;
};

} // namespace vexlo
