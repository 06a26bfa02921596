/*
 * Fetches and stores the device's system configuration over the CGI channel, either one named
 * section per request or all sections in one reply. GetSysCfg and SendSysCfgSection build their
 * requests with SysCfgGetRequest and SysCfgSetRequest and exchange them through TruneSendCommand.
 * They touch the state object's section copies only while holding AppState::m_csSysCfg. A device's
 * model family and firmware text decide which PPPOE layout it has and which section fields hold
 * what, through SysCfgLayoutOf, HasOldPppoe and SysCfgRulesOf.
 */
#include "net/sys_cfg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "net/sys_cfg_sections.h"
#include "platform/timings.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vexlo {

// Indexed by SysCfgSectionNumber, so its order must match that enum; the name goes into the
// "Option" parameter of both request kinds.
const std::array<SysCfgSection, kSysCfgSectionCount> SysCfgSectionTable = {{
    {"INF", kSysCfgINFBytes},
    {"IP", kSysCfgIPBytes},
    {"SECURE", kSysCfgSECUREBytes},
    {"DNS", kSysCfgDNSBytes},
    {"SMTP", kSysCfgSMTPBytes},
    {"FTP", kSysCfgFTPBytes},
    {"PPPOE", kSysCfgPPPOEBytes},
    {"SYSTEM", kSysCfgSYSTEMBytes},
    {"SNTP", kSysCfgSNTPBytes},
    {"IMG", kSysCfgIMGBytes},
    {"RS485", kSysCfgRS485Bytes},
    {"ALARM", kSysCfgALARMBytes},
    {"ONLINE", kSysCfgONLINEBytes},
    {"DVRLIVE", kSysCfgDVRLIVEBytes},
    {"DVROSD", kSysCfgDVROSDBytes},
    {"DVRREC", kSysCfgDVRRECBytes},
    {"PERI", kSysCfgPERIBytes},
    {"ALL", 0},
}};

SysCfgLayout SysCfgLayoutOf(ModelFamily family)
{
    // Any other product (family A or none) has the DVR layout.
    const bool compact = family == ModelFamily::B || family == ModelFamily::C || family == ModelFamily::D;
    return compact ? SysCfgLayout::Compact : SysCfgLayout::Dvr;
}

SysCfgLayout CurrentSysCfgLayout()
{
    return SysCfgLayoutOf(CurrentModelFamily());
}

bool HasOldPppoe(SysCfgLayout layout, std::string_view firmware)
{
    // Example: a DVR device with firmware "1040" is older than "1052", so its PPPOE section has
    // the older layout; a compact device with "1040" has reached "1007" and has the newer one.
    const std::string_view threshold = layout == SysCfgLayout::Dvr ? "1052" : "1007";
    return !FirmwareAtLeast(firmware, threshold);
}

bool FirmwareAtLeast(std::string_view firmware, std::string_view threshold)
{
    return CompareVersion(threshold, firmware) != 2;
}

SysCfgRules SysCfgRulesOf(ModelFamily family, std::string_view firmware)
{
    const bool a = family == ModelFamily::A;
    const bool b = family == ModelFamily::B;
    const bool bcd = b || family == ModelFamily::C || family == ModelFamily::D;
    SysCfgRules rules;
    rules.family = family;
    rules.oldPppoe = HasOldPppoe(SysCfgLayoutOf(family), firmware);
    rules.senderInSntp = a && FirmwareAtLeast(firmware, "1027");
    rules.senderInSystem = bcd && FirmwareAtLeast(firmware, "1003");
    rules.titleCut8 = a;
    rules.titleWhole = b && FirmwareAtLeast(firmware, "1010");
    // Channel names exist exactly when the whole title does. Example: family A with "3000" gets
    // senderInSntp, titleCut8 and bitRate, and never senderInSystem.
    rules.channelNames = rules.titleWhole;
    rules.bitRate = a && FirmwareAtLeast(firmware, "3000");
    return rules;
}

uint8_t OnlineUserCount(std::span<const uint8_t> online)
{
    std::array<uint8_t, kSysCfgONLINEBytes> image{};
    // The section is copied into a zero-filled image of the full ONLINE size, so a longer span is
    // cut to that size and a shorter one is padded, and Unpack always reads a complete section.
    std::copy_n(online.begin(), std::min(online.size(), image.size()), image.begin());
    const SysCfgONLINE model = SysCfgONLINE::Unpack(image);
    return static_cast<uint8_t>(std::count_if(model.entries.begin(), model.entries.end(),
                                              [](const SysCfgOnlineEntry &e) { return !e.user.empty(); }));
}

bool UnpackSysCfgAll(std::span<const uint8_t> reply, SysCfgLayout layout, std::string_view firmware,
                     SysCfgCopies &copies)
{
    const bool dvr = layout == SysCfgLayout::Dvr;
    const size_t fixed = dvr ? kSysCfgDvrFixedBytes : kSysCfgCompactFixedBytes;
    if (reply.size() < fixed)
        return false;

    // The sections lie back to back in this order (not the order of their numbers).
    size_t offset = 0;
    // Copies each destination's full size from the running offset and moves the offset past it;
    // the order of the calls below is the order of the sections in the reply.
    auto take = [&](auto &copy) {
        std::memcpy(copy.data(), reply.data() + offset, copy.size());
        offset += copy.size();
    };
    take(copies.m_SysCfgINF);
    take(copies.m_SysCfgIP);
    take(copies.m_SysCfgSECURE);
    take(copies.m_SysCfgDNS);
    take(copies.m_SysCfgSMTP);
    take(copies.m_SysCfgFTP);
    // Only one of the two PPPOE copies is filled; the other keeps whatever it held.
    take(HasOldPppoe(layout, firmware) ? copies.m_SysCfgPPPOEOld : copies.m_SysCfgPPPOE);
    take(copies.m_SysCfgSYSTEM);
    take(copies.m_SysCfgSNTP);
    take(copies.m_SysCfgIMG);
    take(copies.m_SysCfgRS485);
    take(copies.m_SysCfgALARM);
    // The copies of the sections that the layout lacks are left untouched.
    if (dvr) {
        take(copies.m_SysCfgDVRLIVE);
        take(copies.m_SysCfgDVROSD);
        take(copies.m_SysCfgDVRREC);
    } else {
        take(copies.m_SysCfgPERI);
    }

    // Cleared first so an empty or too long tail leaves no users from an earlier read. Example: a
    // 2044-byte DVR reply has a tail of 0 and counts 0 users.
    copies.m_SysCfgONLINE.fill(0);
    const size_t tail = reply.size() - fixed;
    if (tail <= copies.m_SysCfgONLINE.size())
        std::memcpy(copies.m_SysCfgONLINE.data(), reply.data() + fixed, tail);
    copies.m_byOnlineUsers = OnlineUserCount(copies.m_SysCfgONLINE);
    return true;
}

int GetSysCfg(uint8_t section, std::span<uint8_t> destination, std::stop_token stop)
{
    if (section >= kSysCfgSectionCount || !g_lpApp)
        return 0;
    // ALL sends a "Size" of 0; every other section asks for as many bytes as the destination
    // holds.
    const CgiRequest request =
        SysCfgGetRequest(section, section == kSysCfgALL ? 0 : static_cast<uint32_t>(destination.size()),
                         g_szSessionID.Get());

    std::vector<uint8_t> reply(kCommandBufferBytes);
    size_t length = 0;
    const uint32_t timeoutMs = Ms(Timing::ConfigReadTimeout);
    if (!TruneSendCommand(kCgiGetSysCfg, request.GetRequestBuffer(), nullptr, 0, nullptr, reply, &length,
                          timeoutMs, timeoutMs, stop))
        return 0;
    const std::span<const uint8_t> body(reply.data(), length);

    // The lock is taken only after the exchange, so other threads are not blocked on m_csSysCfg
    // while the device answers.
    std::lock_guard lock(g_lpApp->m_csSysCfg);
    switch (section) {
    case kSysCfgALL: {
        return UnpackSysCfgAll(body, CurrentSysCfgLayout(), CurrentFirmware(), *g_lpApp) ? 1 : 0;
    }
    // A shorter ONLINE reply is accepted; OnlineUserCount pads what came with zeros before
    // counting.
    case kSysCfgONLINE: {
        const size_t n = std::min(body.size(), destination.size());
        std::memcpy(destination.data(), body.data(), n);
        g_lpApp->m_byOnlineUsers = OnlineUserCount(body.first(n));
        return 1;
    }
    default:
        // A reply of another size than the section's is refused: a short one
        // would leave stale bytes that the setup pages could send back.
        if (body.size() != destination.size())
            return 0;
        std::memcpy(destination.data(), body.data(), body.size());
        return 1;
    }
}

bool ReadSysCfgFeatureMask(std::stop_token stop)
{
    // Through a buffer of its own: the copy changes only when the read succeeded.
    std::array<uint8_t, kSysCfgINFBytes> inf{};
    if (!GetSysCfg(kSysCfgINF, inf, stop))
        return false;
    // g_lpApp is not null here, because GetSysCfg returns 0 without it.
    std::lock_guard lock(g_lpApp->m_csSysCfg);
    g_lpApp->m_SysCfgINF = inf;
    g_lpApp->m_dwFeatureMask = SysCfgINF::Unpack(inf).featureMask;
    return true;
}

CgiRequest SysCfgGetRequest(uint8_t section, uint32_t size, std::string_view sessionId)
{
    CgiRequest request(kCgiGetSysCfg);
    // An out-of-range section gives a request with no parameters at all, not even "Cookie".
    if (section >= kSysCfgSectionCount)
        return request;
    request.AddParam("Option", SysCfgSectionTable[section].name);
    request.AddIntParam("Size", static_cast<int32_t>(size));
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    return request;
}

CgiRequest SysCfgSetRequest(uint8_t section, bool refresh, std::string_view sessionId)
{
    CgiRequest request(kCgiSetSysCfg);
    if (section >= kSysCfgSectionCount)
        return request;
    request.AddParam("Option", SysCfgSectionTable[section].name);
    // Only DNS carries "Refresh"; for every other section `refresh` has no effect.
    if (section == kSysCfgDNS)
        request.AddParam("Refresh", refresh ? "True" : "False");
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    return request;
}

int SendSysCfgSection(uint8_t section, std::span<const uint8_t> bytes, bool refresh, std::stop_token stop)
{
    if (section >= kSysCfgSectionCount || !g_lpApp)
        return 0;
    const CgiRequest request = SysCfgSetRequest(section, refresh, g_szSessionID.Get());

    // The bytes are copied under m_csSysCfg and sent after the lock is released. An edit of the
    // source copy while the request is in flight cannot change what is sent, and the mutex is not
    // held during the exchange.
    std::vector<uint8_t> body;
    {
        // The bytes are usually one of the state object's copies.
        std::lock_guard lock(g_lpApp->m_csSysCfg);
        body.assign(bytes.begin(), bytes.end());
    }
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    // No reply buffer is passed; only the success of the exchange is returned.
    return TruneSendCommand(kCgiSetSysCfg, request.GetRequestBuffer(), body.data(), body.size(), nullptr, {},
                            nullptr, timeoutMs, timeoutMs, stop);
}

} // namespace vexlo
