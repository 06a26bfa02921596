/*
 * Moves the system configuration between the device's section images and the values each setup
 * page shows. LoadFromSystemConfig unpacks every section into a baseline, and the ...ValuesOf
 * functions derive each page's values from it. The Write... functions compare page values against
 * those derived from the same baseline, write only the changed fields into the images, and report
 * which sections changed so the caller knows what to send. Every image edit goes through
 * EditSection, which unpacks, changes and repacks one section. Small tables map stored zones,
 * providers, alarm durations and bauds to list indexes and back.
 */
#include "setup_core/sys_cfg_apply.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace vexlo {

// The position in this table is the zone's list index: it is what SntpZoneAt takes and what
// zoneIndex stores. Each entry's hours and minutes are the offset that WriteSntpZone writes.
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
    // Any index outside 0..kSntpZoneCount-1, negative ones included, gives null, which makes
    // WriteSntpZone refuse the change.
    return index >= 0 && index < kSntpZoneCount ? &SntpZoneTable[static_cast<size_t>(index)] : nullptr;
}

namespace {

// A gateway or DNS server may be left blank (none: 0.0.0.0); anything else
// typed must name an address whole.
bool IsBlankOrCompleteAddress(std::string_view text)
{
    return text.empty() || IsCompleteAddress(text);
}

constexpr std::array<std::string_view, 3> kProviders = {"custom", "dyndns", "statdns"};
// A duration's list index is its position here. Family A uses the four-entry table and every other
// family the six-entry one.
constexpr std::array<uint16_t, 6> kDurationsCompact = {3, 15, 30, 60, 1800, 0xFFFF};
constexpr std::array<uint16_t, 4> kDurationsDvr = {5, 10, 20, 40};
constexpr std::array<uint32_t, 7> kBauds = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

template <class Table, class Value> int IndexIn(const Table &table, Value value)
{
    const auto at = std::find(table.begin(), table.end(), value);
    // -1 when the value is absent; each caller either clamps it to 0 or checks it.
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
    // Unlike Cut, a text that does not fit is dropped whole rather than shortened. With length 15,
    // a 16-character server shows as an empty edit.
    return text.size() > length ? std::string() : text;
}

// Reads the section image into its model, lets `edit` change the model's
// fields, and packs the model back into the image.
template <class Model, class Edit> auto EditSection(std::array<uint8_t, Model::kBytes> &image, Edit edit)
{
    Model model = Model::Unpack(image);
    // Serves both void edits and edits that return a value. The section is packed back in both
    // branches, so the image is rewritten even when nothing changed.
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
    // A stored provider not in the list reads as index 0 for the two editions and as
    // kProviderUnknown for all others.
    return featureMask & (kFeatureEditionQuelm | kFeatureEditionHexbarrow) ? 0 : kProviderUnknown;
}

std::string_view ProviderTextOf(int index, uint32_t featureMask)
{
    // The two editions always write their own fixed provider text, whatever index is chosen.
    if (featureMask & kFeatureEditionQuelm)
        return "tolvenmark";
    if (featureMask & kFeatureEditionHexbarrow)
        return "hexbarrow";
    return index >= 0 && index < static_cast<int>(kProviders.size()) ? kProviders[static_cast<size_t>(index)]
                                                                      : std::string_view();
}

int AlarmDurationIndexOf(ModelFamily family, uint16_t seconds)
{
    const int index = family == ModelFamily::A ? IndexIn(kDurationsDvr, seconds) : IndexIn(kDurationsCompact, seconds);
    // A duration the table lacks shows as the first entry.
    return std::max(index, 0);
}

uint16_t AlarmDurationOfIndex(ModelFamily family, int index)
{
    if (family == ModelFamily::A)
        return index >= 1 && index <= 3 ? kDurationsDvr[static_cast<size_t>(index)] : kDurationsDvr[0];
    // For the other families an out-of-range index falls back to the first entry, 3.
    return index >= 0 && index < static_cast<int>(kDurationsCompact.size())
               ? kDurationsCompact[static_cast<size_t>(index)]
               : kDurationsCompact[0];
}

int BaudIndexOf(uint32_t baud)
{
    // An unlisted baud shows as index 0, which is 2400.
    return std::max(IndexIn(kBauds, baud), 0);
}

uint32_t BaudOfIndex(int index)
{
    // A bad index writes 2400.
    return index >= 0 && index < static_cast<int>(kBauds.size()) ? kBauds[static_cast<size_t>(index)] : kBauds[0];
}

SheetBaseline LoadFromSystemConfig(SysCfgCopies &images, const SysCfgDevice &device)
{
    const SysCfgRules rules = device.Rules();
    // The mail texts are read one byte shorter than their fields, in the image too.
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP, [](SysCfgSMTP &m) {
        // This runs before b.smtp is unpacked, so the baseline sees the edited image. The image
        // keeps the change, so later writes start from it.
        m.mailServerEnd = m.senderEnd = m.loginUserEnd = m.loginPasswordEnd = 0;
    });
    SheetBaseline b;
    b.device = device;
    b.ip = SysCfgIP::Unpack(images.m_SysCfgIP);
    // The PPPoE section comes from the old or the new image by rules.oldPppoe. WriteNetworkPppoe
    // chooses the same image with the same flag.
    b.pppoe =
        SysCfgPPPOE::UnpackLayout(rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE, rules.oldPppoe);
    b.dns = SysCfgDNS::Unpack(images.m_SysCfgDNS);
    b.smtp = SysCfgSMTP::Unpack(images.m_SysCfgSMTP);
    b.ftp = SysCfgFTP::Unpack(images.m_SysCfgFTP);
    b.system = SysCfgSYSTEM::Unpack(images.m_SysCfgSYSTEM);
    b.sntp = SysCfgSNTP::Unpack(images.m_SysCfgSNTP);
    b.alarm = SysCfgALARM::Unpack(images.m_SysCfgALARM);
    b.peri = SysCfgPERI::Unpack(images.m_SysCfgPERI);
    b.rs485 = SysCfgRS485::Unpack(images.m_SysCfgRS485);
    b.dvrrec = SysCfgDVRREC::Unpack(images.m_SysCfgDVRREC);
    return b;
}

NetworkPageValues NetworkValuesOf(const SheetBaseline &b)
{
    NetworkPageValues v;
    v.ipAddress = Ipv4ToU32(b.ip.address);
    v.gateway = Ipv4ToU32(b.ip.gateway);
    v.netMask = Ipv4ToU32(b.ip.mask);
    v.webPort = b.ip.webPort;
    v.ipType = b.ip.ipType;
    v.bitRateIndex = b.ip.bitRate; // as stored, not clamped
    v.pppoeUser = b.pppoe.user;
    v.pppoePassword = b.pppoe.password;
    return v;
}

DdnsPageValues DdnsValuesOf(const SheetBaseline &b)
{
    DdnsPageValues v;
    v.dnsServer = Ipv4ToU32(b.dns.server);
    v.dnsAuto = b.dns.autoDns;
    v.ddnsEnable = b.smtp.ddnsEnable;
    v.ddnsUser = b.smtp.ddnsUser;
    v.ddnsPassword = b.smtp.ddnsPassword;
    v.ddnsDomain = b.smtp.ddnsDomain;
    v.providerIndex = ProviderIndexOf(b.smtp.provider, b.device.featureMask);
    return v;
}

AlarmPageValues AlarmValuesOf(const SheetBaseline &b)
{
    AlarmPageValues v;
    v.trigger = b.alarm.trigger;
    v.resolution = b.alarm.resolution;
    // The device stores pictures one above the list index. A stored 0 also shows as index 0, so
    // stored 0 and 1 look alike on the page.
    v.picturesIndex = b.alarm.pictures ? static_cast<uint8_t>(b.alarm.pictures - 1) : 0;
    v.sourceBits = b.alarm.sourceBits;
    v.durationIndex = AlarmDurationIndexOf(b.device.family, b.alarm.duration);
    return v;
}

FtpPageValues FtpValuesOf(const SheetBaseline &b)
{
    using F = SysCfgFTP;
    // Each text needs room for its terminating byte, so a stored text longer than its field minus
    // one shows empty.
    return FtpPageValues{EmptyIfLonger(b.ftp.server, F::kServerBytes - 1), EmptyIfLonger(b.ftp.user, F::kUserBytes - 1),
                         EmptyIfLonger(b.ftp.password, F::kPasswordBytes - 1),
                         EmptyIfLonger(b.ftp.directory, F::kDirectoryBytes - 1), b.ftp.port};
}

SntpPageValues SntpValuesOf(const SheetBaseline &b)
{
    // After a hand-off the page shows the handed-off values rather than the image's, and
    // WriteSntpChanges compares against them.
    if (b.sntpHandedOff)
        return *b.sntpHandedOff;
    // No stored time server means automatic: autoTimeServer is 1 exactly when the text is empty.
    return SntpPageValues{b.sntp.timeSource, b.sntp.zoneIndex, static_cast<uint8_t>(b.sntp.timeServer.empty() ? 1 : 0),
                          b.sntp.timeServer};
}

PeripheralPageValues PeripheralValuesOf(const SheetBaseline &b)
{
    return PeripheralPageValues{b.peri.id1,
                                b.peri.id2,
                                CodeToListIndex(b.peri.model1),
                                CodeToListIndex(b.peri.model2),
                                BaudIndexOf(b.peri.baud1),
                                BaudIndexOf(b.peri.baud2)};
}

GeneralPageValues GeneralValuesOf(const SheetBaseline &b)
{
    const SysCfgRules rules = b.device.Rules();
    GeneralPageValues v;
    // The rules choose the title: cut to 8 characters, whole, or left empty when neither rule is
    // set.
    if (rules.titleCut8)
        v.deviceTitle = Cut(b.system.title, 8);
    else if (rules.titleWhole)
        v.deviceTitle = b.system.title;
    if (rules.channelNames) {
        v.channelName1 = Cut(b.rs485.channelName1, 3);
        v.channelName2 = Cut(b.rs485.channelName2, 3);
    }
    // For families A and B, titleShown is the title's first 8 characters whatever the rules say.
    if (b.device.family == ModelFamily::A || b.device.family == ModelFamily::B)
        v.titleShown = Cut(b.system.title, 8);
    return v;
}

std::array<TimerSlot, SysCfgDVRREC::kSlots> TimerRecordValuesOf(const SheetBaseline &b)
{
    std::array<TimerSlot, SysCfgDVRREC::kSlots> slots{};
    // Only family A has timer slots. The others get all-zero slots, which WriteTimerRecordChanges
    // then compares against.
    if (b.device.family != ModelFamily::A)
        return slots;
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = {b.dvrrec.days[i], static_cast<uint8_t>(b.dvrrec.starts[i] >> 8),
                    static_cast<uint8_t>(b.dvrrec.starts[i] & 0xFF), static_cast<uint8_t>(b.dvrrec.ends[i] >> 8),
                    static_cast<uint8_t>(b.dvrrec.ends[i] & 0xFF)};
    return slots;
}

MailPageValues MailValuesOf(const SheetBaseline &b)
{
    const SysCfgRules rules = b.device.Rules();
    MailPageValues v;
    v.sender = b.smtp.senderFirst;
    // The continuation counts only behind a first part that fills its 15 characters.
    if (v.sender.size() == SysCfgSMTP::kSenderBytes - 1) {
        if (rules.senderInSntp)
            v.sender += b.sntp.mailContinuation;
        else if (rules.senderInSystem)
            v.sender += b.system.mailContinuation;
    }
    v.server = b.smtp.mailServer;
    v.user = b.smtp.loginUser;
    v.password = b.smtp.loginPassword;
    v.verify = b.smtp.auth;
    v.recipients = b.smtp.recipients;
    return v;
}

SysCfgMarks WriteMailSender(SysCfgCopies &images, const SysCfgRules &rules, std::string_view sender)
{
    using S = SysCfgSMTP;
    constexpr size_t kFirst = S::kSenderBytes - 1; // 15 characters before the continuation
    constexpr size_t kRest = SysCfgSNTP::kTextBytes - 1;
    SysCfgMarks marks;
    marks.smtp = true;
    // Splits at 15 characters: a 20-character sender puts its first 15 into SMTP and its last 5
    // into the continuation. The continuation keeps at most kRest characters, and anything beyond
    // is dropped.
    const std::string_view first = sender.substr(0, std::min(sender.size(), kFirst));
    const std::string_view rest = sender.size() > kFirst ? sender.substr(kFirst, kRest) : std::string_view();
    const bool split = rules.senderInSntp || rules.senderInSystem;
    // Without a split rule the whole sender goes into the SMTP field.
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP,
                            [&](SysCfgSMTP &m) { PutText(m, m.senderFirst, split ? first : sender); });
    if (rules.senderInSntp) {
        EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &m) { PutText(m, m.mailContinuation, rest); });
        // The marks tell the caller which sections to send. SMTP is always marked, and SNTP or
        // SYSTEM only with its rule.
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
    if (!zone)
        return false;
    // The offset comes from the table: index 18 writes -3 hours and -30 minutes and stores 18 as
    // the zone index.
    sntp.zoneHours = zone->hours;
    sntp.zoneMinutes = zone->minutes;
    sntp.zoneIndex = static_cast<uint8_t>(index);
    return true;
}

bool WriteSntpZone(std::array<uint8_t, kSysCfgSNTPBytes> &sntp, int index)
{
    // The image is repacked even when the index is refused and false comes back.
    return EditSection<SysCfgSNTP>(sntp, [&](SysCfgSNTP &m) { return WriteSntpZone(m, index); });
}

bool WriteAlarmChanges(const AlarmPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       ModelFamily family)
{
    // Changes are judged against the baseline's page values, not the current image. A field that
    // looks unchanged on the page is left as the image holds it.
    const AlarmPageValues was = AlarmValuesOf(baseline);
    return EditSection<SysCfgALARM>(images.m_SysCfgALARM, [&](SysCfgALARM &alarm) {
        bool changed = false;
        const auto put = [&changed](uint8_t &field, uint8_t value) {
            field = value;
            changed = true;
        };
        if (values.trigger != was.trigger)
            put(alarm.trigger, values.trigger);
        if (values.resolution != was.resolution)
            put(alarm.resolution, values.resolution);
        if (values.picturesIndex != was.picturesIndex)
            put(alarm.pictures, static_cast<uint8_t>(values.picturesIndex + 1));
        if (values.sourceBits != was.sourceBits)
            put(alarm.sourceBits, values.sourceBits);
        // A negative index, with no duration chosen, leaves the duration alone.
        if (values.durationIndex >= 0 && values.durationIndex != was.durationIndex) {
            alarm.duration = AlarmDurationOfIndex(family, values.durationIndex);
            changed = true;
        }
        return changed;
    });
}

bool WriteFtpChanges(const FtpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    using F = SysCfgFTP;
    const FtpPageValues shown = FtpValuesOf(baseline);
    return EditSection<SysCfgFTP>(images.m_SysCfgFTP, [&](SysCfgFTP &ftp) {
        bool changed = false;
        const auto text = [&](std::string &field, const std::string &value, const std::string &was, size_t bytes) {
            // A changed text that would not fit with its terminating byte is ignored, not cut. The
            // field keeps its old value and does not count as a change.
            if (value != was && value.size() < bytes) {
                PutText(ftp, field, value);
                changed = true;
            }
        };
        text(ftp.server, values.server, shown.server, F::kServerBytes);
        text(ftp.user, values.user, shown.user, F::kUserBytes);
        text(ftp.password, values.password, shown.password, F::kPasswordBytes);
        text(ftp.directory, values.directory, shown.directory, F::kDirectoryBytes);
        if (values.port != shown.port) {
            ftp.port = values.port;
            changed = true;
        }
        return changed;
    });
}

bool WriteSntpChanges(const SntpPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images)
{
    const SntpPageValues was = SntpValuesOf(baseline);
    return EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &sntp) {
        bool changed = false;
        // Turning automatic on clears the server text; a typed server is written only while
        // automatic is off.
        if (values.autoTimeServer != was.autoTimeServer || values.timeServer != was.timeServer) {
            PutText(sntp, sntp.timeServer, values.autoTimeServer ? std::string_view() : values.timeServer);
            changed = true;
        }
        // A refused zone index leaves the zone and the change flag as they were.
        if (values.zoneIndex != was.zoneIndex && WriteSntpZone(sntp, values.zoneIndex))
            changed = true;
        if (values.timeSource != was.timeSource) {
            sntp.timeSource = values.timeSource;
            changed = true;
        }
        return changed;
    });
}

bool WriteSntpHandOff(const SntpPageValues &values, SheetBaseline &baseline, SysCfgCopies &images)
{
    // The baseline records the handed-off values first, so SntpValuesOf returns them from now on
    // and later comparisons start from them.
    baseline.sntpHandedOff = values;

    // Unlike WriteSntpChanges, this compares against the section as the image now holds it, and
    // writes whatever differs.
    return EditSection<SysCfgSNTP>(images.m_SysCfgSNTP, [&](SysCfgSNTP &sntp) {
        const std::string stored = sntp.timeServer;
        bool changed = false;
        if (values.timeSource != sntp.timeSource) {
            sntp.timeSource = values.timeSource;
            changed = true;
        }
        // With automatic on, only a non-empty stored server counts as a change. Otherwise any
        // difference in text does.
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
    const DdnsPageValues was = DdnsValuesOf(baseline);
    DdnsMarks marks;
    // DNS and SMTP are edited separately, each with its own mark, and both images are repacked
    // even when nothing changed.
    EditSection<SysCfgDNS>(images.m_SysCfgDNS, [&](SysCfgDNS &dns) {
        if (values.dnsServer != was.dnsServer) {
            dns.server = U32ToIpv4(values.dnsServer);
            marks.dns = true;
        }
        if (values.dnsAuto != was.dnsAuto) {
            dns.autoDns = static_cast<uint8_t>(values.dnsAuto);
            marks.dns = true;
        }
    });
    EditSection<SysCfgSMTP>(images.m_SysCfgSMTP, [&](SysCfgSMTP &smtp) {
        if (values.ddnsEnable != was.ddnsEnable) {
            smtp.ddnsEnable = static_cast<uint8_t>(values.ddnsEnable);
            marks.smtp = true;
        }
        const auto text = [&](std::string &field, const std::string &value, const std::string &was) {
            if (value != was) {
                PutText(smtp, field, value);
                marks.smtp = true;
            }
        };
        text(smtp.ddnsUser, values.ddnsUser, was.ddnsUser);
        text(smtp.ddnsPassword, values.ddnsPassword, was.ddnsPassword);
        text(smtp.ddnsDomain, values.ddnsDomain, was.ddnsDomain);
        // The provider is stored as text. A changed index writes the table's entry or, for the two
        // editions, their fixed text.
        if (values.providerIndex != was.providerIndex) {
            PutText(smtp, smtp.provider, ProviderTextOf(values.providerIndex, featureMask));
            marks.smtp = true;
        }
    });
    return marks;
}

bool WritePeripheralChanges(const PeripheralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            bool &listChanged)
{
    const PeripheralPageValues was = PeripheralValuesOf(baseline);
    listChanged = false;
    return EditSection<SysCfgPERI>(images.m_SysCfgPERI, [&](SysCfgPERI &peri) {
        bool changed = false;
        // The page's int values are compared, but a byte is stored. listChanged is raised for the
        // IDs and models only, never for the baud rates.
        const auto byte = [&](uint8_t &field, int32_t value, int32_t was, uint8_t stored) {
            if (value != was) {
                field = stored;
                changed = listChanged = true;
            }
        };
        byte(peri.id1, values.id1, was.id1, static_cast<uint8_t>(values.id1));
        byte(peri.id2, values.id2, was.id2, static_cast<uint8_t>(values.id2));
        const auto code = [](int32_t index) {
            // A model index outside 0..255 stores code 0.
            return index >= 0 && index <= 255 ? ListIndexToCode(static_cast<uint8_t>(index)) : uint8_t{0};
        };
        byte(peri.model1, values.model1, was.model1, code(values.model1));
        byte(peri.model2, values.model2, was.model2, code(values.model2));
        if (values.baud1 != was.baud1) {
            peri.baud1 = BaudOfIndex(values.baud1);
            changed = true;
        }
        if (values.baud2 != was.baud2) {
            peri.baud2 = BaudOfIndex(values.baud2);
            changed = true;
        }
        return changed;
    });
}

GeneralMarks WriteGeneralChanges(const GeneralPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                                 const SysCfgRules &rules)
{
    const GeneralPageValues was = GeneralValuesOf(baseline);
    GeneralMarks marks;
    if (values.deviceTitle != was.deviceTitle) {
        // The title goes into SYSTEM as typed, without the 8-character cut used for showing it.
        EditSection<SysCfgSYSTEM>(images.m_SysCfgSYSTEM, [&](SysCfgSYSTEM &m) { PutText(m, m.title, values.deviceTitle); });
        marks.system = true;
    }
    // Both names are rewritten when either one changed.
    if (rules.channelNames &&
        (values.channelName1 != was.channelName1 || values.channelName2 != was.channelName2)) {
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
    // The slots as DVRREC holds them: a day, hour * 256 + minute.
    const auto stored = [](const std::array<TimerSlot, SysCfgDVRREC::kSlots> &from, SysCfgDVRREC &rec) {
        for (size_t i = 0; i < from.size(); ++i) {
            rec.days[i] = from[i].day;
            // Packs the reverse of TimerRecordValuesOf: 12:30 becomes 0x0C1E.
            rec.starts[i] = static_cast<uint16_t>(from[i].startHour << 8 | from[i].startMinute);
            rec.ends[i] = static_cast<uint16_t>(from[i].endHour << 8 | from[i].endMinute);
        }
    };
    // Both sides go through the same packing, so the comparison sees only what DVRREC would store.
    SysCfgDVRREC now, was;
    stored(slots, now);
    stored(TimerRecordValuesOf(baseline), was);
    // Equal slots leave the image untouched and return false.
    if (now.days == was.days && now.starts == was.starts && now.ends == was.ends)
        return false;
    EditSection<SysCfgDVRREC>(images.m_SysCfgDVRREC, [&](SysCfgDVRREC &rec) { stored(slots, rec); });
    return true;
}

bool WriteNetworkPppoe(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                       const SysCfgRules &rules)
{
    auto &image = rules.oldPppoe ? images.m_SysCfgPPPOEOld : images.m_SysCfgPPPOE;
    // Unpacked and packed with the same layout flag, so the other PPPoE image never changes.
    SysCfgPPPOE pppoe = SysCfgPPPOE::UnpackLayout(image, rules.oldPppoe);
    const NetworkPageValues was = NetworkValuesOf(baseline);
    bool changed = false;
    if (values.pppoeUser != was.pppoeUser) {
        PutText(pppoe, pppoe.user, values.pppoeUser);
        changed = true;
    }
    if (values.pppoePassword != was.pppoePassword) {
        PutText(pppoe, pppoe.password, values.pppoePassword);
        changed = true;
    }
    // Packed back even when nothing changed.
    image = pppoe.Pack();
    return changed;
}

NetworkIpPlan PlanNetworkIp(const NetworkPageValues &values, const SheetBaseline &baseline, SysCfgCopies &images,
                            const SysCfgRules &rules)
{
    SysCfgIP ip = SysCfgIP::Unpack(images.m_SysCfgIP);
    const NetworkPageValues was = NetworkValuesOf(baseline);
    NetworkIpPlan plan;
    if (values.ipAddress != was.ipAddress || values.gateway != was.gateway ||
        values.netMask != was.netMask || values.webPort != was.webPort) {
        if (values.ipAddress != was.ipAddress) {
            ip.address = U32ToIpv4(values.ipAddress);
            plan.pendingAddress = Ipv4Text(ip.address);
        }
        if (values.gateway != was.gateway)
            ip.gateway = U32ToIpv4(values.gateway);
        if (values.netMask != was.netMask)
            ip.mask = U32ToIpv4(values.netMask);
        if (values.webPort != was.webPort) {
            // An out-of-range port ends the plan early. The function returns a default plan,
            // dropping any pendingAddress set above.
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
    if (values.ipType != was.ipType) {
        ip.ipType = values.ipType;
        plan.result = 1;
        plan.sendIp = true;
        // Static IP follows the device to its address even when the address itself did not change.
        if (values.ipType == 0) {
            plan.pendingAddress = Ipv4Text(ip.address);
        } else {
            // PPPOE and DHCP: the device is followed to its DDNS domain, when it has one.
            const std::string domain = SysCfgSMTP::Unpack(images.m_SysCfgSMTP).ddnsDomain;
            plan.pendingAddress = domain.empty() ? std::nullopt : std::optional<std::string>(domain);
        }
    }
    // With the bitRate rule the IP section is always sent, even when nothing else changed; result
    // stays as set above.
    if (rules.bitRate) {
        if (values.bitRateIndex != was.bitRateIndex)
            ip.bitRate = static_cast<uint8_t>(values.bitRateIndex);
        plan.sendIp = true;
    }
    images.m_SysCfgIP = ip.Pack();
    return plan;
}

bool ApplyRefusedForPppoe(ModelFamily family, uint8_t ipType, int32_t ddnsEnable)
{
    // Families other than D refuse to apply IP type 1 while DDNS is off.
    return family != ModelFamily::D && ipType == 1 && ddnsEnable == 0;
}

int NetworkAddressRefusal(ModelFamily family, uint8_t ipType, const NetworkAddressTexts &typed,
                          const NetworkPageValues &stored)
{
    // Family D skips every address check.
    if (family == ModelFamily::D)
        return 0;
    // PlanNetworkIp's rule: a changed address is written whatever the IP
    // type; a new IP type sends the section, and with Static IP its addresses
    // then become the device's own.
    const bool staticIp = ipType == 0;
    const bool typeChanged = ipType != stored.ipType;
    const auto refused = [staticIp, typeChanged](std::string_view text, uint32_t was) {
        if (!IsCompleteAddress(text))
            return true;
        const uint32_t value = TypedAddressValue(text);
        return staticIp && value == 0 && (typeChanged || value != was); // 0.0.0.0 sent as the device's own
    };
    if (refused(typed.serverIp, stored.ipAddress))
        return kTextInvalidIpAddress;
    // The gateway may be blank, unlike the address and the mask, and is not checked for 0.
    if (!IsBlankOrCompleteAddress(typed.gateway))
        return kTextInvalidGateway;
    if (refused(typed.netMask, stored.netMask))
        return kTextInvalidNetMask;
    return 0;
}

int DnsAddressRefusal(std::string_view dnsServer)
{
    // A blank DNS server passes, as does any complete address.
    return IsBlankOrCompleteAddress(dnsServer) ? 0 : kTextInvalidDns;
}

} // namespace vexlo
