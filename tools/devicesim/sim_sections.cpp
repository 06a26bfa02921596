/*
 * Keeps the system-configuration sections as raw byte strings sized by a fixed table, seeds each
 * with a byte pattern and then writes model-specific field values through the vexlo section
 * models' Unpack and Pack. SectionStore guards its sections, per-section refusal statuses and the
 * ONLINE source with one mutex. ONLINE comes from a callback until a test stores one, and that
 * callback is invoked only after the mutex is released. Get returns one section, All joins them in
 * the model's layout order, and SetNetwork rewrites the IP section's address bytes in place.
 */
#include "sim_sections.h"

#include "net/sys_cfg_sections.h"
#include "setup_core/sys_cfg_apply.h"

#include <cstdio>
#include <span>

namespace devicesim {

const std::vector<SectionInfo> &SectionTable()
{
    // The position in this list is the section number used everywhere (kSectionOnline is 12, the
    // thirteenth entry), so reordering it renumbers every section.
    static const std::vector<SectionInfo> table = {
        {"INF", 44},    {"IP", 24},    {"SECURE", 196}, {"DNS", 12},      {"SMTP", 440},   {"FTP", 104},
        {"PPPOE", 68},  {"SYSTEM", 36}, {"SNTP", 36},   {"IMG", 12},      {"RS485", 124},  {"ALARM", 24},
        {"ONLINE", 240}, {"DVRLIVE", 772}, {"DVROSD", 20}, {"DVRREC", 132}, {"PERI", 16},
    };
    return table;
}

int SectionIndex(std::string_view name)
{
    const auto &t = SectionTable();
    // Linear search by exact name; "ALL" and any unknown name give -1.
    for (size_t i = 0; i < t.size(); ++i)
        if (name == t[i].name)
            return static_cast<int>(i);
    return -1;
}

std::string SectionStore::Pattern(int index, size_t bytes)
{
    std::string s(bytes, '\0');
    // Each byte depends on section number and offset. For section 1, byte 2: (29 + 14 + 1) & 0xFF
    // = 44. A byte copied from another section or offset therefore differs from the expected one.
    for (size_t j = 0; j < bytes; ++j)
        s[j] = static_cast<char>((index * 29 + static_cast<int>(j) * 7 + 1) & 0xFF);
    return s;
}

namespace {

// Sets the fields of section `name` in `sections`: its model read from the
// pattern, `fill` changes the fields, and only the changed ones are written.
template <class Model, class Fill>
void FillSection(std::vector<std::string> &sections, const char *name, Fill fill)
{
    // The name must be in the table, and the section must hold at least Model::kBytes bytes,
    // because the span covers that many bytes.
    std::string &bytes = sections[static_cast<size_t>(SectionIndex(name))];
    const std::span<const uint8_t, Model::kBytes> image(reinterpret_cast<const uint8_t *>(bytes.data()), Model::kBytes);
    Model model = Model::Unpack(image);
    fill(model);
    // The packed image replaces the section's whole string, so its length becomes the model's
    // packed size.
    const typename Model::Image packed = model.Pack();
    bytes.assign(reinterpret_cast<const char *>(packed.data()), packed.size());
}

std::string Two(int n)
{
    char text[16];
    // Two digits, zero-padded: 3 gives "03", so channel titles read CAM01, CAM02 and so on.
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

} // namespace

std::vector<std::string> SectionStore::DefaultSections(const ModelProfile &profile)
{
    using namespace vexlo;
    const auto &t = SectionTable();
    std::vector<std::string> sections;
    for (size_t i = 0; i < t.size(); ++i)
        sections.push_back(Pattern(static_cast<int>(i), static_cast<int>(i) == kSectionOnline ? 0 : t[i].bytes));
    const Family family = profile.family;
    const int channels = profile.channels;
    FillSection<SysCfgINF>(sections, "INF", [&](SysCfgINF &s) {
        s.featureMask = 0x1; // R.E.T.R.; neither brand edition
        if (family == Family::A)
            s.modelText = "LMT-816S";
    });
    FillSection<SysCfgIP>(sections, "IP", [](SysCfgIP &s) { s.bitRate = 4; }); // "MAX"; the rest: SetNetwork
    FillSection<SysCfgSECURE>(sections, "SECURE", [](SysCfgSECURE &s) {
        // The demo account alone, as the login knows it; a written SECURE
        // becomes the accounts (sim_cmd_syscfg).
        s.maxAccounts = 5;
        s.loginRecordFlags = 0; // no slot starts a manual recording at login
        for (size_t i = 0; i < SysCfgSECURE::kSlots; ++i) {
            s.names[i] = i == 0 ? "admin" : "";
            s.passwords[i] = i == 0 ? "admin" : "";
            s.levels[i] = i == 0 ? 30 : 0;
            s.lifeTimes[i] = i == 0 ? -1 : 0;
        }
    });
    FillSection<SysCfgDNS>(sections, "DNS", [](SysCfgDNS &s) {
        s.autoDns = 0;
        s.server = {127, 0, 0, 1};
    });
    FillSection<SysCfgSMTP>(sections, "SMTP", [](SysCfgSMTP &s) {
        s.auth = 2;
        s.ddnsEnable = 1;
        s.mailServer = "mail.home.lan";
        s.senderFirst = "dvr@home.lan";
        s.provider = "dyndns";
        s.ddnsUser = "demo";
        s.ddnsPassword = "demo";
        s.recipients = {"owner <owner@home.lan>", "guard <guard@home.lan>", "", ""};
        // A name this machine resolves by itself (its hosts file) to the
        // loopback address: the client that follows the device to its domain
        // (DHCP, PPPOE) comes back to the simulator, and no query leaves.
        s.ddnsDomain = "localhost";
        s.loginUser = "dvr";
        s.loginPassword = "mailpass";
    });
    FillSection<SysCfgFTP>(sections, "FTP", [](SysCfgFTP &s) {
        s.server = "ftp.home.lan";
        s.user = "dvr";
        s.password = "ftppass";
        s.directory = "/alarm";
        s.port = 21;
    });
    // No PPPoE account (the device is on a static address): the new layout's
    // fields cover the old one's, so both read empty.
    FillSection<SysCfgPPPOE>(sections, "PPPOE", [](SysCfgPPPOE &s) {
        s.user = "";
        s.password = "";
    });
    FillSection<SysCfgSYSTEM>(sections, "SYSTEM", [&](SysCfgSYSTEM &s) {
        // The sender fits its first field: the continuation is empty, its
        // field zero-filled behind the text as a device leaves it.
        s.mailContinuation = "";
        s.Rewrite(s.mailContinuation);
        // Families A and B keep a title inside it (at most 8 characters on the
        // General page); C and D have none.
        if (family == Family::A || family == Family::B)
            s.title = "SIM " + profile.productId;
    });
    FillSection<SysCfgSNTP>(sections, "SNTP", [&](SysCfgSNTP &s) {
        int zone = 0;
        // Picks the first zone whose offset is 0 hours 0 minutes. A null from SntpZoneAt ends the
        // scan, and index 0 is used when no zone matched.
        while (SntpZoneAt(zone) && (SntpZoneAt(zone)->hours != 0 || SntpZoneAt(zone)->minutes != 0))
            ++zone;
        s.zoneIndex = static_cast<uint8_t>(SntpZoneAt(zone) ? zone : 0);
        s.zoneHours = 0;
        s.zoneMinutes = 0;
        s.timeSource = 1;
        // Families B and C: the time server; family A: the sender's continuation (empty).
        const bool server = family == Family::B || family == Family::C;
        s.timeServer = server ? "pool.ntp.org" : "";
        // The same text goes into the continuation field, so families A and D end with both fields
        // empty.
        s.mailContinuation = s.timeServer;
    });
    FillSection<SysCfgRS485>(sections, "RS485", [&](SysCfgRS485 &s) {
        for (size_t i = 0; i < SysCfgRS485::kChannels; ++i) {
            s.ids[i] = static_cast<uint8_t>(i + 1);
            s.kinds[i] = i == 0 ? 1 : 0; // a PTZ camera on channel 1
            s.protocols[i] = 0;
            s.bauds[i] = 9600;
        }
        s.channelName1 = family == Family::B ? "CH1" : "";
        s.channelName2 = family == Family::B ? "CH2" : "";
    });
    FillSection<SysCfgALARM>(sections, "ALARM", [&](SysCfgALARM &s) {
        s.pictures = 3;
        s.trigger = 1;
        s.resolution = 2;
        s.duration = family == Family::A ? 10 : 30;
        s.inputTypes.fill(0); // N.O.; family B: no input moved to channel 2
        s.sourceBits = 0;
    });
    // Only one layout's sections get field values; the other layout's sections keep their raw
    // pattern.
    if (!profile.CompactLayout()) {
        FillSection<SysCfgDVRLIVE>(sections, "DVRLIVE", [&](SysCfgDVRLIVE &s) {
            for (size_t i = 0; i < SysCfgDVRLIVE::kChannels; ++i) {
                s.brightness[i] = 128;
                s.contrast[i] = 128;
                s.hue[i] = 128;
                s.saturation[i] = 128;
                s.covert[i] = 0;
                s.titles[i] = std::string("CAM").append(Two(static_cast<int>(i) + 1));
                // Only existing channels get motion detection: with 4 channels (K9P6), indices 0
                // to 3 get 1 and the rest get 0.
                s.motion[i] = static_cast<int>(i) < channels ? 1 : 0;
                s.ls[i] = 8;
                s.ss[i] = 8;
                s.ts[i] = 8;
                s.re[i] = 30;
                s.masks[i].fill(0); // every cell watched
            }
        });
        FillSection<SysCfgDVRREC>(sections, "DVRREC", [&](SysCfgDVRREC &s) {
            for (size_t i = 0; i < SysCfgDVRREC::kChannels; ++i)
                s.record[i] = static_cast<int>(i) < channels ? 1 : 0;
            s.days.fill(0);
            s.starts.fill(0);
            s.ends.fill(0);
            // Times are hours times 256 plus minutes: 8 * 256 = 2048 is 08:00, and 23 * 256 + 59 =
            // 5947 is 23:59.
            s.days[0] = 8; // Monday to Friday, 08:00 to 18:00
            s.starts[0] = 8 * 256;
            s.ends[0] = 18 * 256;
            s.days[1] = 9; // the weekend, all day
            s.starts[1] = 0;
            s.ends[1] = 23 * 256 + 59;
        });
    } else {
        FillSection<SysCfgPERI>(sections, "PERI", [](SysCfgPERI &s) {
            s.model1 = 1;
            s.model2 = 0;
            s.baud1 = 9600;
            s.baud2 = 9600;
            s.id1 = 1;
            s.id2 = 2;
        });
    }
    return sections;
}

SectionStore::SectionStore(const ModelProfile &profile) : m_bCompact(profile.CompactLayout())
{
    const auto &t = SectionTable();
    m_sections = DefaultSections(profile);
    // Two online users' entries of 24 bytes.
    m_sections[kSectionOnline] = Pattern(kSectionOnline, 48);
    // One refusal status per section, all starting at 0 (writes accepted).
    m_refusals.assign(t.size(), 0);
    const uint8_t loopback[4] = {127, 0, 0, 1};
    const uint8_t mask[4] = {255, 0, 0, 0};
    // Port 80 and IP type 0 remain only until DeviceSim::Start rewrites them with the port it
    // actually bound.
    SetNetwork(loopback, mask, 80, 0);
}

void SectionStore::SetNetwork(const uint8_t (&address)[4], const uint8_t (&mask)[4], uint16_t webPort, uint8_t ipType)
{
    std::lock_guard lock(m_mutex);
    std::string &ip = m_sections[static_cast<size_t>(SectionIndex("IP"))];
    // Offsets within the 24-byte IP section: address at 4-7, mask at 8-11, gateway at 12-15, port
    // at 16-17 with the low byte first (8080 gives 0x90 then 0x1F), IP type at 22. All other bytes
    // keep their values.
    for (size_t k = 0; k < 4; ++k) {
        ip[4 + k] = static_cast<char>(address[k]);
        ip[8 + k] = static_cast<char>(mask[k]);
        ip[12 + k] = static_cast<char>(address[k]); // the gateway: the device itself
    }
    ip[16] = static_cast<char>(webPort & 0xFF);
    ip[17] = static_cast<char>(webPort >> 8);
    ip[22] = static_cast<char>(ipType);
}

bool SectionStore::Refuse(std::string_view name, int status)
{
    const int i = SectionIndex(name);
    // Unknown sections and statuses outside 0-999 are rejected without changing any state.
    if (i < 0 || status < 0 || status > 999)
        return false;
    std::lock_guard lock(m_mutex);
    m_refusals[static_cast<size_t>(i)] = status;
    return true;
}

int SectionStore::RefusalOf(std::string_view name) const
{
    const int i = SectionIndex(name);
    if (i < 0)
        return 0;
    std::lock_guard lock(m_mutex);
    return m_refusals[static_cast<size_t>(i)];
}

bool SectionStore::InLayout(int index) const
{
    // Out-of-range numbers are outside the layout. The DVR sections exist only in the full layout,
    // and PERI only in the compact one.
    if (index < 0 || index >= static_cast<int>(SectionTable().size()))
        return false;
    const std::string_view name = SectionTable()[static_cast<size_t>(index)].name;
    if (name == "DVRLIVE" || name == "DVROSD" || name == "DVRREC")
        return !m_bCompact;
    if (name == "PERI")
        return m_bCompact;
    return true;
}

void SectionStore::SetOnlineSource(std::function<std::string()> source)
{
    std::lock_guard lock(m_mutex);
    m_fnOnline = std::move(source);
}

std::optional<std::string> SectionStore::Get(std::string_view name) const
{
    const int i = SectionIndex(name);
    if (i < 0)
        return std::nullopt;
    // The source runs before the lock is taken, because OnlineFromSource locks this same
    // std::mutex itself, and one thread cannot lock it twice.
    std::string online = i == kSectionOnline ? OnlineFromSource() : std::string();
    std::lock_guard lock(m_mutex);
    // The flags are checked again under the lock. If a test stored ONLINE in the meantime, the
    // stored bytes win over the source's result.
    if (i == kSectionOnline && !m_bOnlineStored && m_fnOnline)
        return online;
    return m_sections[static_cast<size_t>(i)];
}

std::string SectionStore::OnlineFromSource() const
{
    std::function<std::string()> source;
    {
        std::lock_guard lock(m_mutex);
        if (m_bOnlineStored || !m_fnOnline)
            return {};
        // The callback is copied under the lock and called only after the lock is released, so the
        // store's mutex is never held while it runs.
        source = m_fnOnline;
    }
    return source();
}

bool SectionStore::Set(std::string_view name, const std::string &bytes)
{
    const int i = SectionIndex(name);
    // Every section except ONLINE must match its table size exactly: a 23-byte IP write fails.
    // ONLINE accepts any length, including empty.
    if (i < 0 || (i != kSectionOnline && bytes.size() != SectionTable()[static_cast<size_t>(i)].bytes))
        return false;
    std::lock_guard lock(m_mutex);
    m_sections[static_cast<size_t>(i)] = bytes;
    // Nothing in SectionStore clears this flag, so once ONLINE is stored, it replaces the source
    // from then on.
    if (i == kSectionOnline)
        m_bOnlineStored = true;
    return true;
}

std::string SectionStore::All() const
{
    static const char *const common[] = {"INF",  "IP",  "SECURE", "DNS",   "SMTP",  "FTP",
                                         "PPPOE", "SYSTEM", "SNTP", "IMG", "RS485", "ALARM"};
    static const char *const dvr[] = {"DVRLIVE", "DVROSD", "DVRREC"};
    static const char *const compact[] = {"PERI"};
    // Fetched before locking, for the same reason as in Get.
    const std::string online = OnlineFromSource();
    std::lock_guard lock(m_mutex);
    std::string all;
    auto add = [&](const char *name) { all += m_sections[static_cast<size_t>(SectionIndex(name))]; };
    for (const char *n : common)
        add(n);
    // Compact models contribute PERI and full models the three DVR sections, so the length of ALL
    // depends on the layout.
    if (m_bCompact)
        for (const char *n : compact)
            add(n);
    else
        for (const char *n : dvr)
            add(n);
    // ONLINE always comes last, chosen between the source and the stored bytes by the same rule as
    // in Get.
    if (!m_bOnlineStored && m_fnOnline)
        all += online;
    else
        add("ONLINE");
    return all;
}

} // namespace devicesim
