/*
 * Turns a device key template into an RS-485 command body and a /RS485Cmd.cgi query, then sends
 * both to the logged-in device. BuildRs485Body picks a form from the template's first byte when it
 * is a variable. The marked and action/preset forms frame the items after a second marker, the
 * open form copies items up to a terminating zero, and anything else frames the whole template.
 * BodyWriter holds the state of one build: it fills the buffer after the length byte and keeps the
 * running sums that later variables read. ComposeRs485Command reads the app state once into plain
 * inputs, and BuildRs485Command and SendDeviceKey add the sending and the messages.
 */
#include "mainwnd/remote_keys.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_layout.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "platform/timings.h"

namespace vexlo {
namespace {

// Template forms, chosen by the first byte when it is a variable.
constexpr uint8_t kFormOpen = 3;
constexpr uint8_t kFormActionPreset = 7;
constexpr uint8_t kFormMarked = 10;

// Open-form commands: the next template byte is written literally (4), and
// the loop ends after it (5).
constexpr uint8_t kOpenLiteral = 4;
constexpr uint8_t kOpenLiteralEnd = 5;

constexpr uint8_t kBodyTrailer = 0x32;

// Writes the data bytes after the length byte and keeps the two sums: S over
// every data byte, S2 over every data byte but the first.
class BodyWriter {
public:
    explicit BodyWriter(const Rs485Inputs &in) : m_in(in) {}

    // False when the byte would not fit the buffer.
    bool Write(uint8_t b, bool addToS2 = true)
    {
        // Byte 0 is kept for the length, so data starts at index 1; with kRs485BodyMax at 64, at
        // most 63 data bytes fit.
        if (1 + m_written >= kRs485BodyMax)
            return false;
        m_body.bytes[1 + m_written] = b;
        m_sum = static_cast<uint16_t>(m_sum + b);
        // The first data byte never enters S2, and addToS2 false keeps an open-form literal out of
        // S2 while S still counts it.
        if (m_written > 0 && addToS2)
            m_sum2 = static_cast<uint16_t>(m_sum2 + b);
        ++m_written;
        return true;
    }

    // The byte a variable of `code` stands for; `open` gives every code but
    // the computed ones 0.
    uint8_t Variable(uint8_t code, bool open) const
    {
        switch (code) {
        case 1:
            return m_in.rank;
        case 2:
            // A sum is read as it stands when the variable is met, so a checksum covers only the
            // bytes written before it: after 0x10 and 0x20, code 2 gives 0x30, and a sum of 0x1F0
            // gives 0xF0.
            return static_cast<uint8_t>(m_sum & 0xFF);
        case 6:
            return static_cast<uint8_t>(m_sum2 & 0xFF);
        case 11:
            return m_in.busAddress;
        case 13:
            return m_in.lastChannelAddress;
        default:
            // Every other code indexes params by its low four bits, so a code of 0x13 reads
            // params[3]; the open form gives these codes 0 instead.
            return open ? 0 : m_in.params[code & 0x0F];
        }
    }

    // Template items [first, first + count) as data: literals as they are,
    // variables by their codes.
    bool Items(const CtrlKeyTemplate &t, size_t first, size_t count)
    {
        // A range that runs past the template's count is refused before anything is written.
        if (first + count > t.byCount)
            return false;
        for (size_t p = first; p < first + count; ++p) {
            const uint8_t b = t.IsVariable(p) ? Variable(t.bytes[p], false) : t.bytes[p];
            if (!Write(b))
                return false;
        }
        return true;
    }

    std::optional<Rs485Body> Finish(size_t length, std::optional<uint8_t> value)
    {
        // L data bytes need L + 3 slots: the length byte, the data, the value and the trailer. L
        // of 61 is the largest that fits 64.
        if (length + 3 > kRs485BodyMax)
            return std::nullopt;
        m_body.bytes[0] = static_cast<uint8_t>(length);
        if (value) {
            m_body.bytes[length + 1] = *value;
            m_body.bytes[length + 2] = kBodyTrailer;
        }
        m_body.length = length + 3;
        return m_body;
    }

private:
    const Rs485Inputs &m_in;
    Rs485Body m_body;
    uint16_t m_sum = 0;
    uint16_t m_sum2 = 0;
    size_t m_written = 0;
};

// The position of the first byte from `from` on equal to `value` (and a
// variable, when `variableOnly`); nullopt within the template there is none.
std::optional<size_t> Find(const CtrlKeyTemplate &t, size_t from, uint8_t value, bool variableOnly)
{
    for (size_t p = from; p < t.byCount; ++p)
        if (t.bytes[p] == value && (!variableOnly || t.IsVariable(p)))
            return p;
    return std::nullopt;
}

// [L][items][value][0x32] where the length byte sits at `lengthAt` and the L
// items follow it.
std::optional<Rs485Body> Framed(const CtrlKeyTemplate &t, uint8_t value, const Rs485Inputs &in, size_t lengthAt)
{
    // lengthAt is the position of the length byte; at or past the count there is no L to read.
    if (lengthAt >= t.byCount)
        return std::nullopt;
    // Worked example: a length byte of 3 at position 1 turns items 2 to 4 into data, and the body
    // is [3][three items][value][0x32], 6 bytes.
    const size_t length = t.bytes[lengthAt];
    BodyWriter w(in);
    if (!w.Items(t, lengthAt + 1, length))
        return std::nullopt;
    return w.Finish(length, value);
}

// The open form: items from position 2 to the first 0 past L, with the
// literal commands 4 and 5; no value and no trailer are added.
std::optional<Rs485Body> Open(const CtrlKeyTemplate &t, const Rs485Inputs &in)
{
    if (t.byCount < 2)
        return std::nullopt;
    // Byte 1 is L. A zero ends the loop only once p is past L, so zeros among the first L items
    // are written as data.
    const size_t length = t.bytes[1];
    BodyWriter w(in);
    size_t p = 2;
    for (;;) {
        if (p >= t.byCount)
            return std::nullopt; // no end within the template
        const uint8_t b = t.bytes[p];
        if (p > length && b == 0)
            break;
        // Each literal command uses two template bytes; a 4 or 5 in the last position has no byte
        // to copy, so the build fails.
        if (t.IsVariable(p) && (b == kOpenLiteral || b == kOpenLiteralEnd)) {
            if (p + 1 >= t.byCount || !w.Write(t.bytes[p + 1], false))
                return std::nullopt;
            p += 2;
            if (b == kOpenLiteralEnd)
                break;
            continue;
        }
        // Any other variable takes its open-form value: the computed codes as usual, and 0 for the
        // rest.
        if (!w.Write(t.IsVariable(p) ? w.Variable(b, true) : b))
            return std::nullopt;
        ++p;
    }
    // The body's length comes from byte 1, not from the count of bytes actually written.
    return w.Finish(length, std::nullopt);
}

} // namespace

std::optional<Rs485Body> BuildRs485Body(const CtrlKeyTemplate &t, uint8_t value, const Rs485Inputs &in)
{
    // A count of zero, or a count larger than the byte array, yields no body.
    if (t.byCount == 0 || t.bytes.size() < t.byCount)
        return std::nullopt;
    // Only a variable first byte selects a form; a literal 3, 7 or 10 leaves the template plain.
    if (t.IsVariable(0)) {
        switch (t.bytes[0]) {
        case kFormMarked: {
            const auto mark = Find(t, 1, kFormMarked, false);
            // The length byte is the one after the second 10, searched from position 1 whether
            // that 10 is a literal or a variable.
            return mark ? Framed(t, value, in, *mark + 1) : std::nullopt;
        }
        case kFormActionPreset: {
            // Outside preset mode the length is byte 1. In preset mode it is the byte after the
            // second variable 7, searched from position 2.
            if (!in.presetMode)
                return Framed(t, value, in, 1);
            const auto mark = Find(t, 2, kFormActionPreset, true);
            return mark ? Framed(t, value, in, *mark + 1) : std::nullopt;
        }
        case kFormOpen:
            return Open(t, in);
        default:
            break;
        }
    }
    // Plain: every template byte is data.
    BodyWriter w(in);
    if (!w.Items(t, 0, t.byCount))
        return std::nullopt;
    return w.Finish(t.byCount, value);
}

uint8_t Rs485BusAddress(ModelFamily family, bool multiChannel, const AttachedDeviceSnapshot &devices)
{
    // Only family A without multiple channels addresses the last RS-485 device; every other case
    // addresses the last channel device.
    if (family == ModelFamily::A && !multiChannel)
        return devices.LastRs485DeviceAddress();
    return devices.LastChannelDeviceAddress();
}

std::string BuildRs485Request(const Rs485Target &target)
{
    const AttachedDeviceSnapshot &d = target.devices;
    const bool pelcoAllowed = (target.flags & BDF_NO_PELCO) == 0;
    CgiRequest request(kCgiRS485Cmd);
    request.AddParam("Control", "K9P2");
    const uint8_t i = d.IndexInKind();
    bool pelco = false;
    // On multi-channel family A, index 0 is the master and index n is channel n - 1; only a
    // non-zero index can turn on PELCO, from the current type.
    if (target.family == ModelFamily::A && target.multiChannel) {
        if (i == 0) {
            request.AddParam("MASTER", "1");
        } else {
            request.AddIntParam("CH", i - 1);
            request.AddParam("MASTER", "0");
            pelco = d.CurrentType() == kTypePtzPelco;
        }
    } else if (!d.CurrentIsChannelDevice()) {
        request.AddIntParam("CH", i);
        request.AddParam("MASTER", "0");
        pelco = d.TypeOfNth(ADF_RS485_DEVICE, i) == kTypePtzPelco;
    } else {
        // On family B, C or D, a channel device also sends its index and may add PELCO from the
        // last channel device's type, still subject to BDF_NO_PELCO. Other families send MASTER
        // only.
        if (target.family == ModelFamily::B || target.family == ModelFamily::C || target.family == ModelFamily::D) {
            request.AddIntParam("CH", i);
            const uint8_t last = d.LastChannelDeviceType();
            if ((last == kTypePtzPelco || last == kTypePtzPelcoD) && pelcoAllowed) {
                request.AddParam("PELOCO", "1");
                request.AddParam("PROTOCOL", "PELCO");
            }
        }
        request.AddParam("MASTER", "1");
    }
    // The PELCO pair comes after MASTER, keeping the device's query order.
    if (pelco && pelcoAllowed) {
        request.AddParam("PELOCO", "1");
        request.AddParam("PROTOCOL", "PELCO");
    }
    // An empty session id adds no Cookie pair.
    if (!target.sessionId.empty())
        request.AddParam("Cookie", target.sessionId);
    return request.GetRequestBuffer();
}

Rs485Command ComposeRs485Command(const CtrlKeyTemplate &t, uint8_t value, uint16_t flags)
{
    Rs485Command command;
    const AppState &app = *g_lpApp;
    Rs485Target target;
    target.family = CurrentModelFamily();
    target.multiChannel = IsMultiChannelDevice() != 0;
    target.devices = app.C_ControlD.Snapshot();
    target.flags = flags;
    target.sessionId = g_szSessionID.Get();

    Rs485Inputs in;
    in.rank = UserClassRowOf(app.m_byUserClass).byRank;
    in.busAddress = Rs485BusAddress(target.family, target.multiChannel, target.devices);
    in.lastChannelAddress = target.devices.LastChannelDeviceAddress();
    // Without a bound record, params stay all zero.
    if (t.pRecord)
        in.params = t.pRecord->abyParam;
    in.presetMode = app.m_bPresetMode != 0;

    const auto body = BuildRs485Body(t, value, in);
    // A body that cannot be built refuses the key with kCtrlMsgUnsupported and leaves request
    // empty.
    if (!body) {
        command.message = kCtrlMsgUnsupported;
        return command;
    }
    command.body = *body;
    command.request = BuildRs485Request(target);
    return command;
}

int BuildRs485Command(const CtrlKeyTemplate &t, uint8_t value, uint16_t flags)
{
    // Without app state, nothing is built and no message is shown.
    if (!g_lpApp)
        return 0;
    const Rs485Command command = ComposeRs485Command(t, value, flags);
    if (command.message) {
        ShowTextId(command.message);
        return 0;
    }
    const uint32_t timeoutMs = Ms(Timing::RemoteKeyTimeout);
    // The same timeout is passed for both time limits, and body.length bytes of the buffer go out
    // as the body.
    if (!TruneSendCommand(kCgiRS485Cmd, command.request, command.body.bytes.data(), command.body.length, nullptr, {},
                          nullptr, timeoutMs, timeoutMs)) {
        ShowTextId(kKeyMsgSendFailed);
        return 0;
    }
    return 1;
}

void SendDeviceKey(int32_t useValue, uint16_t k)
{
    if (!g_lpApp)
        return;
    const uint8_t type = g_lpApp->C_ControlD.GetCurrentType();
    const DeviceTypeInfo *info = DeviceTypeInfoOf(type);
    const CtrlFileDeviceRecord *record = info ? info->pBoundRecord : nullptr;
    if (!record) {
        ShowTextId(kKeyMsgNoProtocol);
        return;
    }
    // k indexes the record's key templates, so keys at or past kPanelButtonCount are refused
    // before the array is read.
    if (k >= kPanelButtonCount) {
        ShowTextId(kCtrlMsgUnsupported);
        return;
    }
    // Any nonzero useValue sends the turbo step and 0 sends 1; the result of BuildRs485Command is
    // not used, because it shows its own messages.
    const uint8_t value = useValue ? g_lpApp->m_byTurboStep : 1;
    BuildRs485Command(record->aKeyTemplate[k], value, DescriptorFlags(type, k));
}

} // namespace vexlo
