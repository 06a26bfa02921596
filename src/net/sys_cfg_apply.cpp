/*
 * Turns the system configuration's section images into a SheetBaseline for the setup pages and
 * writes the pages' edits back into those images. LoadFromSystemConfig unpacks each section and
 * picks fields by the device's SysCfgRules. The Write functions compare each page value with that
 * baseline, change only the fields that differ, and report the changed sections through booleans
 * or marks so the caller knows which to send. Each of them changes an image by unpacking it into
 * its model, editing and packing it back, mostly through EditSection. Small tables translate
 * stored durations, bauds, provider texts and time zones to and from the list indices the pages
 * use.
 */
#include "net/sys_cfg_apply.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace vexlo {

// Looked up by position through SntpZoneAt; WriteSntpZone copies the entry's hours and minutes
// into SNTP and stores the position itself as the zone index.
const std::array<SntpZone, kSntpZoneCount> SntpZoneTable = {{
    {8448, -12, 0, {0, 0}},
    {8449, -11, 0, {0, 0}},
    {8450, -10, 0, {0, 0}},
    {8451, -9, 0, {0, 0}},
    {8452, -8, 0, {0, 0}},
    {8453, -7, 0, {0, 0}},
    {8454, -7, 0, {0, 0}},
    {8455, -7, 0, {0, 0}},
    {8456, -6, 0, {0, 0}},
    {8457, -6, 0, {0, 0}},
    {8458, -6, 0, {0, 0}},
    {8459, -6, 0, {0, 0}},
    {8460, -5, 0, {0, 0}},
    {8461, -5, 0, {0, 0}},
    {8462, -5, 0, {0, 0}},
    {8463, -4, 0, {0, 0}},
    {8464, -4, 0, {0, 0}},
    {8465, -4, 0, {0, 0}},
    {8466, -3, -30, {0, 0}},
    {8467, -3, 0, {0, 0}},
    {8468, -3, 0, {0, 0}},
    {8469, -3, 0, {0, 0}},
    {8470, -2, 0, {0, 0}},
    {8471, -1, 0, {0, 0}},
    {8472, -1, 0, {0, 0}},
    {8473, 0, 0, {0, 0}},
    {8474, 0, 0, {0, 0}},
    {8475, 1, 0, {0, 0}},
    {8476, 1, 0, {0, 0}},
    {8477, 1, 0, {0, 0}},
    {8478, 1, 0, {0, 0}},
    {8479, 1, 0, {0, 0}},
    {8480, 2, 0, {0, 0}},
    {8481, 2, 0, {0, 0}},
    {8482, 2, 0, {0, 0}},
    {8483, 2, 0, {0, 0}},
    {8484, 2, 0, {0, 0}},
    {8485, 2, 0, {0, 0}},
    {8486, 3, 0, {0, 0}},
    {8487, 3, 0, {0, 0}},
    {8488, 3, 0, {0, 0}},
    {8489, 3, 0, {0, 0}},
    {8490, 3, 30, {0, 0}},
    {8491, 4, 0, {0, 0}},
    {8492, 4, 0, {0, 0}},
    {8493, 4, 30, {0, 0}},
    {8494, 5, 0, {0, 0}},
    {8495, 5, 0, {0, 0}},
    {8496, 5, 30, {0, 0}},
    {8497, 5, 45, {0, 0}},
    {8498, 6, 0, {0, 0}},
    {8499, 6, 0, {0, 0}},
    {8500, 6, 0, {0, 0}},
    {8501, 6, 30, {0, 0}},
    {8502, 7, 0, {0, 0}},
    {8503, 7, 0, {0, 0}},
    {8504, 8, 0, {0, 0}},
    {8505, 8, 0, {0, 0}},
    {8506, 8, 0, {0, 0}},
    {8507, 8, 0, {0, 0}},
    {8508, 8, 0, {0, 0}},
    {8509, 9, 0, {0, 0}},
    {8510, 9, 0, {0, 0}},
    {8511, 9, 0, {0, 0}},
    {8512, 9, 30, {0, 0}},
    {8513, 9, 30, {0, 0}},
    {8514, 10, 0, {0, 0}},
    {8515, 10, 0, {0, 0}},
    {8516, 10, 0, {0, 0}},
    {8517, 10, 0, {0, 0}},
    {8518, 10, 0, {0, 0}},
    {8519, 11, 0, {0, 0}},
    {8520, 12, 0, {0, 0}},
    {8521, 12, 0, {0, 0}},
    {8522, 13, 0, {0, 0}},
}};

const SntpZone *SntpZoneAt(int index)
{
    // An index below 0 or past the table gives nullptr, which WriteSntpZone treats as no change.
    return index >= 0 && index < kSntpZoneCount ? &SntpZoneTable[static_cast<size_t>(index)] : nullptr;
}

namespace {

constexpr std::array<std::string_view, 3> kProviders = {"custom", "dyndns", "statdns"};
// A value's position in each table is the list index a page shows; the compact table serves every
// family but A.
constexpr std::array<uint16_t, 6> kDurationsCompact = {3, 15, 30, 60, 1800, 0xFFFF};
constexpr std::array<uint16_t, 4> kDurationsDvr = {5, 10, 20, 40};
constexpr std::array<uint32_t, 7> kBauds = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Gives the position of the first element equal to `value`, or -1 when there is none; callers
// clamp or map the -1.
template <class Table, class Value> int IndexIn(const Table &table, Value value)
{
    const auto at = std::find(table.begin(), table.end(), value);
    return at == table.end() ? -1 : static_cast<int>(at - table.begin());
}

std::string Cut(std::string text, size_t length)
{
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The text, or empty when it is longer than the page's edit takes.
std::string EmptyIfLonger(std::string text, size_t length)
{
    return text.size() > length ? std::string() : text;
}

// Reads the section image into its model, lets `edit` change the model's
// fields, and packs the model back into the image.
template <class Model, class Edit> auto EditSection(std::array<uint8_t, Model::kBytes> &image, Edit edit)
{
    Model model = Model::Unpack(image);
    // With an edit that returns nothing the function returns void; otherwise it returns the edit's
    // result after packing. Either way the image is repacked from the model, even when nothing
    // changed.
    if constexpr (std::is_void_v<decltype(edit(model))>) {
        edit(model);
        image = model.Pack();
    } else {
        auto result = edit(model);
        image = model.Pack();
        return result;
    }
}

// Sets a text field and has Pack write it even when it reads as before.
template <class Model> void PutText(Model &model, std::string &field, std::string_view text)
{
    field = std::string(text);
    model.Rewrite(field);
}

} // namespace

int ProviderIndexOf(std::string_view stored, uint32_t featureMask)
{
    const int index = IndexIn(kProviders, stored);
    if (index >= 0)
        return index;
    // A provider text that is not in the table reads as index 0 on the two editions, whose
    // ProviderTextOf ignores the index anyway, and as kProviderUnknown elsewhere.
    return featureMask & (kFeatureEditionQuelm | kFeatureEditionHexbarrow) ? 0 : kProviderUnknown;
}

std::string_view ProviderTextOf(int index, uint32_t featureMask)
{
    // An edition bit overrides the index, and the first bit wins when both are set; an index
    // outside the table yields an empty text.
    if (featureMask & kFeatureEditionQuelm)
        return "tolvenmark";
    if (featureMask & kFeatureEditionHexbarrow)
        return "hexbarrow";
    return index >= 0 && index < static_cast<int>(kProviders.size()) ? kProviders[static_cast<size_t>(index)]
                                                                      : std::string_view();
}

int AlarmDurationIndexOf(ModelFamily family, uint16_t seconds)
{
    // Unknown seconds give index 0. Example: family A with 40 seconds gives 3, with 7 seconds
    // gives 0.
    const int index = family == ModelFamily::A ? IndexIn(kDurationsDvr, seconds) : IndexIn(kDurationsCompact, seconds);
    return std::max(index, 0);
}

uint16_t AlarmDurationOfIndex(ModelFamily family, int index)
{
    if (family == ModelFamily::A)
        return index >= 1 && index <= 3 ? kDurationsDvr[static_cast<size_t>(index)] : kDurationsDvr[0];
    return index >= 0 && index < static_cast<int>(kDurationsCompact.size())
               ? kDurationsCompact[static_cast<size_t>(index)]
               : kDurationsCompact[0];
}

int BaudIndexOf(uint32_t baud)
{
    // A baud rate missing from the table reads as index 0, that is 2400.
    return std::max(IndexIn(kBauds, baud), 0);
}

uint32_t BaudOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(kBauds.size()) ? kBauds[static_cast<size_t>(index)] : kBauds[0];
}

SheetBaseline LoadFromSystemConfig(SysCfgCopies &images, const SysCfgDevice &device)
{
    const SysCfgRules rules = device.Rules();
    SheetBaseline b;

    // bitRateIndex is read whatever the rules say, though only PlanNetworkIp with rules.bitRate
    // writes it back.
    const auto ip = SysCfgIP::Unpack(images.m_SysCfgIP);
    b.ipAddress = Ipv4ToU32(ip.address);
    b.gateway = Ipv4ToU32(ip.gateway);
    b.netMask = Ipv4ToU32(ip.mask);
    b.webPort = ip.webPort;
    b.ipType = ip.ipType;
    b.bitRateIndex = ip.bitRate;

    // The PPPOE copy and its layout are chosen by the same firmware rule that UnpackSysCfgAll used
    // to fill them.
    const auto pppoe =
        SysCfgPPPOE::UnpackLayout(rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE, rules.oldPppoe);
    b.pppoeUser = pppoe.user;
    b.pppoePassword = pppoe.password;

    const auto dns = SysCfgDNS::Unpack(images.m_SysCfgDNS);
    b.dnsServer = Ipv4ToU32(dns.server);
    b.dnsAuto = dns.autoDns;

    // The mail texts are read one byte shorter than their fields, in the image too.
    using S = SysCfgSMTP;
    // Unlike the other reads, this one changes `images`: the end bytes are zeroed and the SMTP
    // image repacked before the values are taken from it.
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP, [](SysCfgSMTP &m) {
        m.mailServerEnd = m.senderEnd = m.loginUserEnd = m.loginPasswordEnd = 0;
    });
    const auto smtp = SysCfgSMTP::Unpack(images.m_SysCfgSMTP);
    b.ddnsEnable = smtp.ddnsEnable;
    b.ddnsUser = smtp.ddnsUser;
    b.ddnsPassword = smtp.ddnsPassword;
    b.ddnsDomain = smtp.ddnsDomain;
    b.providerIndex = ProviderIndexOf(smtp.provider, device.featureMask);
    b.mailServer = smtp.mailServer;
    b.mailLoginUser = smtp.loginUser;
    b.mailLoginPassword = smtp.loginPassword;
    b.mailAuth = smtp.auth;

    const auto sntp = SysCfgSNTP::Unpack(images.m_SysCfgSNTP);
    const auto system = SysCfgSYSTEM::Unpack(images.m_SysCfgSYSTEM);
    b.mailSender = smtp.senderFirst;
    // The continuation counts only behind a first part that fills its 15 characters.
    if (smtp.senderFirst.size() == S::kSenderBytes - 1) {
        // The rules never set both flags, since one needs family A and the other families B, C or
        // D.
        if (rules.senderInSntp)
            b.mailSender += sntp.mailContinuation;
        else if (rules.senderInSystem)
            b.mailSender += system.mailContinuation;
    }

    const auto ftp = SysCfgFTP::Unpack(images.m_SysCfgFTP);
    // A stored text that would not fit the page's edit shows as empty instead of cut.
    b.ftpServer = EmptyIfLonger(ftp.server, SysCfgFTP::kServerBytes - 1);
    b.ftpUser = EmptyIfLonger(ftp.user, SysCfgFTP::kUserBytes - 1);
    b.ftpPassword = EmptyIfLonger(ftp.password, SysCfgFTP::kPasswordBytes - 1);
    b.ftpDirectory = EmptyIfLonger(ftp.directory, SysCfgFTP::kDirectoryBytes - 1);
    b.ftpPort = ftp.port;

    b.timeServer = sntp.timeServer;
    b.zoneIndex = sntp.zoneIndex;
    b.timeSource = sntp.timeSource;
    // An empty time server text is what marks automatic selection; the SNTP writers store the
    // empty text back for it.
    b.autoTimeServer = sntp.timeServer.empty() ? 1 : 0;

    const auto alarm = SysCfgALARM::Unpack(images.m_SysCfgALARM);
    b.alarmDurationIndex = AlarmDurationIndexOf(device.family, alarm.duration);
    // The stored count is one more than the list index, and a stored 0 shows as index 0 like a
    // stored 1. Example: 3 pictures give index 2.
    b.picturesIndex = alarm.pictures ? static_cast<uint8_t>(alarm.pictures - 1) : 0;
    b.alarmResolution = alarm.resolution;
    b.alarmTrigger = alarm.trigger;
    b.alarmSourceBits = alarm.sourceBits;

    const auto peri = SysCfgPERI::Unpack(images.m_SysCfgPERI);
    b.peripheralId1 = peri.id1;
    b.peripheralId2 = peri.id2;
    b.peripheralModel1 = CodeToListIndex(peri.model1);
    b.peripheralModel2 = CodeToListIndex(peri.model2);
    b.peripheralBaud1 = BaudIndexOf(peri.baud1);
    b.peripheralBaud2 = BaudIndexOf(peri.baud2);

    // With neither title rule the title keeps its default, and WriteGeneralChanges compares
    // against that.
    if (rules.titleCut8)
        b.deviceTitle = Cut(system.title, 8);
    else if (rules.titleWhole)
        b.deviceTitle = system.title;
    if (rules.channelNames) {
        const auto rs485 = SysCfgRS485::Unpack(images.m_SysCfgRS485);
        // Cut to three characters, the longest name WriteGeneralChanges stores.
        b.channelName1 = Cut(rs485.channelName1, 3);
        b.channelName2 = Cut(rs485.channelName2, 3);
    }

    // Timer slots come only from family A's DVRREC copy; other families keep the baseline's
    // defaults.
    if (device.family == ModelFamily::A) {
        const auto rec = SysCfgDVRREC::Unpack(images.m_SysCfgDVRREC);
        b.timerDays = rec.days;
        b.timerStarts = rec.starts;
        b.timerEnds = rec.ends;
    }
    return b;
}

SysCfgMarks WriteMailSender(SysCfgCopies &images, const SysCfgRules &rules, std::string_view sender)
{
    using S = SysCfgSMTP;
    constexpr size_t kFirst = S::kSenderBytes - 1; // 15 characters before the continuation
    constexpr size_t kRest = SysCfgSNTP::kTextBytes - 1;
    SysCfgMarks marks;
    // SMTP is always marked, even when the sender is unchanged.
    marks.smtp = true;
    // Example: with a split rule, a 20-character sender puts its first 15 characters in SMTP and
    // the other 5 in the continuation. A sender of 15 or fewer leaves the continuation empty,
    // clearing what was stored there.
    const std::string_view first = sender.substr(0, std::min(sender.size(), kFirst));
    const std::string_view rest = sender.size() > kFirst ? sender.substr(kFirst, kRest) : std::string_view();
    // Without either rule the whole sender goes into the SMTP field and no continuation is
    // touched.
    const bool split = rules.senderInSntp || rules.senderInSystem;
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP,
                            [&](SysCfgSMTP &m) { PutText(m, m.senderFirst, split ? first : sender); });
    if (rules.senderInSntp) {
        EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &m) { PutText(m, m.mailContinuation, rest); });
        marks.sntp = true;
    } else if (rules.senderInSystem) {
        // The continuation's field holds the title's bytes too: they are cleared with it.
        EditSection<SysCfgSYSTEM>(images.m_SysCfgSYSTEM,
                                  [&](SysCfgSYSTEM &m) { PutText(m, m.mailContinuation, rest); });
        marks.system = true;
    }
    return marks;
}

bool WriteSntpZone(SysCfgSNTP &sntp, int index)
{
    const SntpZone *zone = SntpZoneAt(index);
    // An unknown index leaves all three fields as they were.
    if (!zone)
        return false;
    sntp.zoneHours = zone->hours;
    sntp.zoneMinutes = zone->minutes;
    sntp.zoneIndex = static_cast<uint8_t>(index);
    return true;
}

bool WriteSntpZone(std::array<uint8_t, kSysCfgSNTPBytes> &sntp, int index)
{
    // The image is repacked even when the index is refused.
    return EditSection<SysCfgSNTP>(sntp, [&](SysCfgSNTP &m) { return WriteSntpZone(m, index); });
}

bool WriteAlarmChanges(const AlarmPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       ModelFamily family)
{
    return EditSection<SysCfgALARM>(images.m_SysCfgALARM, [&](SysCfgALARM &alarm) {
        bool changed = false;
        const auto put = [&changed](uint8_t &field, uint8_t value) {
            field = value;
            changed = true;
        };
        // Each field is written only when the page's value differs from the baseline, so device
        // values the page did not touch are kept.
        if (values.trigger != baseline.alarmTrigger)
            put(alarm.trigger, values.trigger);
        if (values.resolution != baseline.alarmResolution)
            put(alarm.resolution, values.resolution);
        if (values.picturesIndex != baseline.picturesIndex)
            put(alarm.pictures, static_cast<uint8_t>(values.picturesIndex + 1));
        if (values.sourceBits != baseline.alarmSourceBits)
            put(alarm.sourceBits, values.sourceBits);
        // A negative duration index means no selection and is skipped.
        if (values.durationIndex >= 0 && values.durationIndex != baseline.alarmDurationIndex) {
            alarm.duration = AlarmDurationOfIndex(family, values.durationIndex);
            changed = true;
        }
        return changed;
    });
}

bool WriteFtpChanges(const FtpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    using F = SysCfgFTP;
    return EditSection<SysCfgFTP>(images.m_SysCfgFTP, [&](SysCfgFTP &ftp) {
        bool changed = false;
        const auto text = [&](std::string &field, const std::string &value, const std::string &was, size_t bytes) {
            // A text as long as its field or longer is not written and does not count as a change,
            // so the image keeps the old value.
            if (value != was && value.size() < bytes) {
                PutText(ftp, field, value);
                changed = true;
            }
        };
        text(ftp.server, values.server, baseline.ftpServer, F::kServerBytes);
        text(ftp.user, values.user, baseline.ftpUser, F::kUserBytes);
        text(ftp.password, values.password, baseline.ftpPassword, F::kPasswordBytes);
        text(ftp.directory, values.directory, baseline.ftpDirectory, F::kDirectoryBytes);
        if (values.port != baseline.ftpPort) {
            ftp.port = values.port;
            changed = true;
        }
        return changed;
    });
}

bool WriteSntpChanges(const SntpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    return EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &sntp) {
        bool changed = false;
        // The server text is rewritten when either the auto switch or the text changed; in auto
        // mode the stored text becomes empty.
        if (values.autoTimeServer != baseline.autoTimeServer || values.timeServer != baseline.timeServer) {
            PutText(sntp, sntp.timeServer, values.autoTimeServer ? std::string_view() : values.timeServer);
            changed = true;
        }
        // A changed zone counts only if SntpZoneAt accepts the index.
        if (values.zoneIndex != baseline.zoneIndex && WriteSntpZone(sntp, values.zoneIndex))
            changed = true;
        if (values.timeSource != baseline.timeSource) {
            sntp.timeSource = values.timeSource;
            changed = true;
        }
        return changed;
    });
}

bool WriteSntpHandOff(const SntpPageValues &values, SheetBaseline &baseline, SysCfgCopies &images)
{
    // The baseline takes the page's values first. The image is then compared with what it stores,
    // not with the baseline, so it ends up matching the page whatever the baseline held before.
    baseline.timeSource = values.timeSource;
    baseline.zoneIndex = values.zoneIndex;
    baseline.autoTimeServer = values.autoTimeServer;
    baseline.timeServer = values.timeServer;

    return EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &sntp) {
        // Kept before any edit so the server test sees the text as it was stored.
        const std::string stored = sntp.timeServer;
        bool changed = false;
        if (values.timeSource != sntp.timeSource) {
            sntp.timeSource = values.timeSource;
            changed = true;
        }
        // In auto mode the text is cleared only when something is stored; otherwise it is written
        // only when the page's text differs.
        if (values.autoTimeServer ? !stored.empty() : values.timeServer != stored) {
            PutText(sntp, sntp.timeServer, values.autoTimeServer ? std::string_view() : values.timeServer);
            changed = true;
        }
        if (values.zoneIndex != sntp.zoneIndex && WriteSntpZone(sntp, values.zoneIndex))
            changed = true;
        return changed;
    });
}

DdnsMarks WriteDdnsChanges(const DdnsPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                           uint32_t featureMask)
{
    DdnsMarks marks;
    // DNS and SMTP are both repacked every time; marks.dns and marks.smtp tell which of them
    // changed and must be sent.
    EditSection<SysCfgDNS>(images.m_SysCfgDNS, [&](SysCfgDNS &dns) {
        if (values.dnsServer != baseline.dnsServer) {
            dns.server = U32ToIpv4(values.dnsServer);
            marks.dns = true;
        }
        if (values.dnsAuto != baseline.dnsAuto) {
            dns.autoDns = static_cast<uint8_t>(values.dnsAuto);
            marks.dns = true;
        }
    });
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP, [&](SysCfgSMTP &smtp) {
        if (values.ddnsEnable != baseline.ddnsEnable) {
            smtp.ddnsEnable = static_cast<uint8_t>(values.ddnsEnable);
            marks.smtp = true;
        }
        const auto text = [&](std::string &field, const std::string &value, const std::string &was) {
            if (value != was) {
                PutText(smtp, field, value);
                marks.smtp = true;
            }
        };
        text(smtp.ddnsUser, values.ddnsUser, baseline.ddnsUser);
        text(smtp.ddnsPassword, values.ddnsPassword, baseline.ddnsPassword);
        text(smtp.ddnsDomain, values.ddnsDomain, baseline.ddnsDomain);
        if (values.providerIndex != baseline.providerIndex) {
            // The stored text comes from ProviderTextOf, so on the two editions any change of
            // index writes that edition's fixed text.
            PutText(smtp, smtp.provider, ProviderTextOf(values.providerIndex, featureMask));
            marks.smtp = true;
        }
    });
    return marks;
}

bool WritePeripheralChanges(const PeripheralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            bool &listChanged)
{
    // Reset first so it reads false whenever no id or model changed.
    listChanged = false;
    return EditSection<SysCfgPERI>(images.m_SysCfgPERI, [&](SysCfgPERI &peri) {
        bool changed = false;
        const auto byte = [&](uint8_t &field, int32_t value, int32_t was, uint8_t stored) {
            if (value != was) {
                field = stored;
                // IDs and models set listChanged as well as changed; the baud rates below set only
                // changed.
                changed = listChanged = true;
            }
        };
        byte(peri.id1, values.id1, baseline.peripheralId1, static_cast<uint8_t>(values.id1));
        byte(peri.id2, values.id2, baseline.peripheralId2, static_cast<uint8_t>(values.id2));
        const auto code = [](int32_t index) {
            // An index outside 0 to 255 is stored as code 0.
            return index >= 0 && index <= 255 ? ListIndexToCode(static_cast<uint8_t>(index)) : uint8_t{0};
        };
        byte(peri.model1, values.model1, baseline.peripheralModel1, code(values.model1));
        byte(peri.model2, values.model2, baseline.peripheralModel2, code(values.model2));
        if (values.baud1 != baseline.peripheralBaud1) {
            peri.baud1 = BaudOfIndex(values.baud1);
            changed = true;
        }
        if (values.baud2 != baseline.peripheralBaud2) {
            peri.baud2 = BaudOfIndex(values.baud2);
            changed = true;
        }
        return changed;
    });
}

GeneralMarks WriteGeneralChanges(const GeneralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                                 const SysCfgRules &rules)
{
    GeneralMarks marks;
    if (values.deviceTitle != baseline.deviceTitle) {
        EditSection<SysCfgSYSTEM>(images.m_SysCfgSYSTEM, [&](SysCfgSYSTEM &m) { PutText(m, m.title, values.deviceTitle); });
        marks.system = true;
    }
    // Without rules.channelNames, changed names are not written and rs485 stays unmarked.
    if (rules.channelNames &&
        (values.channelName1 != baseline.channelName1 || values.channelName2 != baseline.channelName2)) {
        // Both name fields are cleared; a name of 4 characters or more leaves its field empty.
        EditSection<SysCfgRS485>(images.m_SysCfgRS485, [&](SysCfgRS485 &m) {
            PutText(m, m.channelName1, values.channelName1.size() < 4 ? values.channelName1 : std::string());
            PutText(m, m.channelName2, values.channelName2.size() < 4 ? values.channelName2 : std::string());
        });
        marks.rs485 = true;
    }
    return marks;
}

bool WriteTimerRecordChanges(const std::array<TimerSlot, SysCfgDVRREC::kSlots> &slots, const SheetBaseline &baseline,
                             SysCfgCopies &images)
{
    using T = SysCfgDVRREC;
    std::array<uint8_t, T::kSlots> days{};
    std::array<uint16_t, T::kSlots> starts{}, ends{};
    for (size_t i = 0; i < T::kSlots; ++i) {
        days[i] = slots[i].day;
        // The hour goes in the high byte and the minute in the low byte: 7:30 is 7 << 8 | 30 =
        // 1822.
        starts[i] = static_cast<uint16_t>(slots[i].startHour << 8 | slots[i].startMinute);
        ends[i] = static_cast<uint16_t>(slots[i].endHour << 8 | slots[i].endMinute);
    }
    // The whole schedule is compared at once. Any differing slot rewrites all slots, and an
    // unchanged schedule leaves the DVRREC image untouched.
    if (days == baseline.timerDays && starts == baseline.timerStarts && ends == baseline.timerEnds)
        return false;
    EditSection<SysCfgDVRREC>(images.m_SysCfgDVRREC, [&](SysCfgDVRREC &rec) {
        rec.days = days;
        rec.starts = starts;
        rec.ends = ends;
    });
    return true;
}

bool WriteNetworkPppoe(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       const SysCfgRules &rules)
{
    // Edits the same PPPOE copy that LoadFromSystemConfig read, in the layout rules.oldPppoe
    // picks.
    auto &image = rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE;
    SysCfgPPPOE pppoe = SysCfgPPPOE::UnpackLayout(image, rules.oldPppoe);
    bool changed = false;
    if (values.pppoeUser != baseline.pppoeUser) {
        PutText(pppoe, pppoe.user, values.pppoeUser);
        changed = true;
    }
    if (values.pppoePassword != baseline.pppoePassword) {
        PutText(pppoe, pppoe.password, values.pppoePassword);
        changed = true;
    }
    // Repacked even when nothing changed.
    image = pppoe.Pack();
    return changed;
}

NetworkIpPlan PlanNetworkIp(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            const SysCfgRules &rules)
{
    SysCfgIP ip = SysCfgIP::Unpack(images.m_SysCfgIP);
    NetworkIpPlan plan;
    // Address, gateway, mask and port are judged together: any change among them sets result and
    // sendIp, but only the differing fields are written.
    if (values.ipAddress != baseline.ipAddress || values.gateway != baseline.gateway ||
        values.netMask != baseline.netMask || values.webPort != baseline.webPort) {
        if (values.ipAddress != baseline.ipAddress) {
            ip.address = U32ToIpv4(values.ipAddress);
            plan.pendingAddress = Ipv4Text(ip.address);
        }
        if (values.gateway != baseline.gateway)
            ip.gateway = U32ToIpv4(values.gateway);
        if (values.netMask != baseline.netMask)
            ip.mask = U32ToIpv4(values.netMask);
        if (values.webPort != baseline.webPort) {
            // An out-of-range port gives an empty plan. The address, gateway and mask edited above
            // are still stored, while the IP type and bit rate are not applied.
            if (values.webPort < 1 || values.webPort > 65535) {
                images.m_SysCfgIP = ip.Pack(); // what was written before stays
                return {};
            }
            ip.webPort = static_cast<uint16_t>(values.webPort);
            plan.pendingPort = ip.webPort;
        }
        plan.result = 1;
        plan.sendIp = true;
    }
    if (values.ipType != baseline.ipType) {
        ip.ipType = values.ipType;
        plan.result = 1;
        plan.sendIp = true;
        // A static type (0) points the caller at the device's IP address, whether or not the
        // address itself changed.
        if (values.ipType == 0) {
            plan.pendingAddress = Ipv4Text(ip.address);
        } else {
            // PPPOE and DHCP: the device is followed to its DDNS domain, when it has one.
            const std::string domain = SysCfgSMTP::Unpack(images.m_SysCfgSMTP).ddnsDomain;
            plan.pendingAddress = domain.empty() ? std::nullopt : std::optional<std::string>(domain);
        }
    }
    // With the bit rate rule the IP section is sent on every apply, but the bit rate alone does
    // not set result.
    if (rules.bitRate) {
        if (values.bitRateIndex != baseline.bitRateIndex)
            ip.bitRate = static_cast<uint8_t>(values.bitRateIndex);
        plan.sendIp = true;
    }
    images.m_SysCfgIP = ip.Pack();
    return plan;
}

bool ApplyRefusedForPppoe(ModelFamily family, uint8_t ipType, int32_t ddnsEnable)
{
    // Example: family B with ipType 1 and DDNS off is refused; family D never is, nor is any
    // device with DDNS on.
    return family != ModelFamily::D && ipType == 1 && ddnsEnable == 0;
}

} // namespace vexlo
