/*
 * Reads the key-definition file into device records and binds them to the device-type table.
 * ParseControlFile passes each cleaned line to ControlFileReader, which tracks the current heading
 * and record: [DEVICE NUMBER] sizes the records once, each [DEVICE NAME] value moves to the next
 * record, and other values fill that record's parameters, power, display or key templates.
 * Problems become message ids and do not stop the reading. ControlFileStore::Load shows those
 * messages and keeps the records; Bind points each type at its matching record, and Free clears
 * those links before dropping the records.
 */
#include "mainwnd/core/ctrl_file.h"

#include "core/helpers.h"
#include "core/notifier.h"
#include "mainwnd/core/device_type_table.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace vexlo {

// Headings are matched whole against the kept, upper-cased line, so lower-case headings match but
// one with a trailing space matches none.
const std::array<const char *, kCtrlKeyCount> CtrlFileKeyTable = {
    "[DEVICE NUMBER]", "[DEVICE NAME]",
    "[CH1]", "[CH2]", "[CH3]", "[CH4]", "[CH5]", "[CH6]", "[CH7]", "[CH8]",
    "[CH9]", "[CH10]", "[CH11]", "[CH12]", "[CH13]", "[CH14]", "[CH15]", "[CH16]",
    "[UP_PIP]", "[UP_QUAD]", "[4CUT]", "[9CUT]", "[16CUT]", "[PIP]", "[POP]",
    "[38265]", "[AUTO]", "[ESC]", "[VCR]", "[LIVE]", "[QUAD]", "[FREEZE]",
    "[ZOOM_IN]", "[ZOOM_OUT]", "[FOCUS_IN]", "[FOCUS_OUT]",
    "[PLUSE]", "[MINUS]", "[REMOTE_RECORD]", "[REBOOT]",
    "[ESCAPE]", "[SEC_ENTER]", "[STOP_RECORD]", "[RECORDING]",
    "[ZOOM]", "[SELECT]", "[LOCK]", "[SEARCH]", "[ENTER]", "[STOP]",
    "[RECORD]", "[REW]", "[FAST]", "[PAUSE]", "[SLOW]", "[PLAY]",
    "[JOYSTICK_LEFT]", "[JOYSTICK_UP]", "[JOYSTICK_MENU]", "[JOYSTICK_DOWN]", "[JOYSTICK_RIGHT]",
    "[TURBO]", "[PTZ]", "[ALARM]",
    "[ZOOM_IN_MAX]", "[ZOOM_OUT_MAX]", "[DIGITAL_ZOOM]", "[SET]", "[SEQUENCE]",
    "[PARAMETER]", "[POWER]", "[EOF]", "[DISPLAY]",
};

ControlFileStore g_CtrlFile;

namespace {

// Key state before any heading and after an unknown one: its values are reported as unsupported.
constexpr int kUnmatched = -1;

// A hex digit's value; any other character counts as 0 in its place.
uint8_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

uint8_t HexByte(char high, char low)
{
    // 'A','5' gives 0xA5; 'G','5' gives 0x05.
    return static_cast<uint8_t>(HexValue(high) << 4 | HexValue(low));
}

// Only the printable characters 0x20-0x7E stay, upper-cased, at most 129.
std::string KeptLine(std::string_view raw)
{
    std::string line;
    for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters such as '\r' are dropped before counting, so CRLF lines read like LF
        // lines.
        if (u < 0x20 || u > 0x7E)
            continue;
        // The rest of a long line is dropped, not carried over to the next line.
        if (line.size() == kCtrlLineMax)
            break;
        line.push_back(static_cast<char>(std::toupper(u)));
    }
    return line;
}

int KeyNumber(std::string_view line)
{
    for (int n = 0; n < kCtrlKeyCount; ++n)
        if (line == CtrlFileKeyTable[n])
            return n;
    return kUnmatched;
}

// A decimal value as the reader takes it: the leading number, 0 when none.
long Decimal(const std::string &text)
{
    // "12AB" gives 12, "AB" gives 0; leading spaces are skipped.
    return std::strtol(text.c_str(), nullptr, 10);
}

// "%" + a decimal digit p, then "X" + two hex digits: (p, byte).
std::optional<std::pair<int, uint8_t>> ParseParameter(std::string_view text)
{
    // "%3 X1F" gives (3, 0x1F): the digit must follow '%' directly, but any text may separate it
    // from 'X'.
    const size_t percent = text.find('%');
    if (percent == std::string_view::npos || percent + 1 >= text.size())
        return std::nullopt;
    // One digit keeps p within 0-9, inside the 16-byte abyParam.
    const char digit = text[percent + 1];
    if (digit < '0' || digit > '9')
        return std::nullopt;
    const size_t x = text.find('X', percent + 2);
    if (x == std::string_view::npos || x + 2 >= text.size())
        return std::nullopt;
    if (!std::isxdigit(static_cast<unsigned char>(text[x + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[x + 2])))
        return std::nullopt;
    return std::make_pair(digit - '0', HexByte(text[x + 1], text[x + 2]));
}

class ControlFileReader {
public:
    ControlFileParse Read(std::string_view bytes)
    {
        size_t start = 0;
        // The <= reads a last line that has no newline; data ending in '\n' adds one empty line,
        // which is skipped.
        while (start <= bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos)
                end = bytes.size();
            if (!Line(KeptLine(bytes.substr(start, end - start))))
                break; // "END" under [EOF]
            start = end + 1;
        }
        return std::move(m_out);
    }

private:
    // False when the reading ends here.
    bool Line(const std::string &line)
    {
        // Only a ';' as the first kept character marks a comment; a leading space makes the line a
        // value.
        if (line.empty() || line[0] == ';')
            return true;
        if (line[0] == '[') {
            m_key = KeyNumber(line);
            return true;
        }
        return Value(line);
    }

    bool Value(const std::string &value)
    {
        switch (m_key) {
        case kUnmatched:
            return Report(kCtrlMsgUnsupported);
        case kCtrlKeyDeviceNumber:
            DeviceNumber(value);
            return true;
        case kCtrlKeyDeviceName:
            DeviceName(value);
            return true;
        case kCtrlKeyParameter:
            Parameter(value);
            return true;
        case kCtrlKeyPower:
            if (CtrlFileDeviceRecord *r = Current())
                Template(value, r->PowerTemplate, *r);
            return true;
        case kCtrlKeyEof:
            return value != "END";
        case kCtrlKeyDisplay:
            if (CtrlFileDeviceRecord *r = Current())
                r->byDisplay = static_cast<uint8_t>(Decimal(value) & 0xFF);
            return true;
        default: // a remote key
            if (CtrlFileDeviceRecord *r = Current())
                Template(value, r->aKeyTemplate[m_key - kCtrlKeyFirstRemote], *r);
            return true;
        }
    }

    bool Report(int id)
    {
        m_out.messages.push_back(id);
        return true;
    }

    // The record the values go to; a value before the first name, or after a
    // name beyond the count, belongs to no record and is reported.
    CtrlFileDeviceRecord *Current()
    {
        // m_record starts at -1, so values before the first name land here.
        if (m_record < 0 || m_record >= static_cast<int>(m_out.records.size())) {
            Report(kCtrlMsgUnsupported);
            return nullptr;
        }
        return &m_out.records[m_record];
    }

    void DeviceNumber(const std::string &value)
    {
        // The records are allocated once: a second count keeps those read.
        if (m_allocated)
            return;
        // A count of 0 is accepted and allocates nothing, so every later name and value is
        // reported.
        const long n = Decimal(value);
        // A refused count leaves m_allocated false, so a later [DEVICE NUMBER] may still allocate.
        if (n < 0 || n > kCtrlRecordMax) {
            Report(kCtrlMsgBadCommand);
            return;
        }
        m_allocated = true;
        m_out.records.resize(static_cast<size_t>(n));
    }

    void DeviceName(const std::string &value)
    {
        // The index advances even past the count, so values under that name report rather than
        // fill an earlier record.
        ++m_record;
        if (m_record >= static_cast<int>(m_out.records.size())) {
            Report(kCtrlMsgUnsupported);
            return;
        }
        m_out.records[m_record].szDeviceName = value.substr(0, kCtrlNameMax);
    }

    void Parameter(const std::string &value)
    {
        CtrlFileDeviceRecord *r = Current();
        if (!r)
            return;
        const auto p = ParseParameter(value);
        if (!p) {
            Report(kCtrlMsgBadCommand);
            return;
        }
        r->abyParam[p->first] = p->second;
    }

    void Template(const std::string &value, CtrlKeyTemplate &into, const CtrlFileDeviceRecord &owner)
    {
        TemplateParse t = ParseKeyTemplate(value);
        if (t.message)
            Report(t.message);
        // The new template replaces any earlier one for the key, even when it came with a message.
        into = std::move(t.value);
        // Only a defined key links back to its record; an undefined one keeps pRecord null.
        if (into.byCount > 0)
            into.pRecord = &owner;
    }

    ControlFileParse m_out;
    int m_key = kUnmatched;
    int m_record = -1;
    bool m_allocated = false;
};

} // namespace

TemplateParse ParseKeyTemplate(std::string_view text)
{
    TemplateParse result;
    // "X03 X01 X%2 XFF" gives count 3 and bytes 01, 02, FF, with bit 1 variable.
    const size_t x = text.find('X');
    if (x == std::string_view::npos || x + 2 >= text.size()) {
        result.message = kCtrlMsgBadCommand;
        return result;
    }
    CtrlKeyTemplate &t = result.value;
    t.byCount = HexByte(text[x + 1], text[x + 2]);
    // Zero-filled first, so the bytes missing after a shortfall stay 0.
    t.bytes.assign(t.byCount, 0);
    size_t pos = x + 3;
    for (size_t j = 0; j < t.byCount; ++j) {
        // The next "X" with two characters after it.
        const size_t item = text.find('X', pos);
        if (item == std::string_view::npos || item + 2 >= text.size()) {
            result.message = kCtrlMsgBadCommand;
            break;
        }
        // After '%' only one character's hex value is kept, so a variable code is 0-15.
        if (text[item + 1] == '%') {
            t.varMask.set(j);
            t.bytes[j] = HexValue(text[item + 2]);
        } else {
            t.bytes[j] = HexByte(text[item + 1], text[item + 2]);
        }
        pos = item + 3;
    }
    return result;
}

ControlFileParse ParseControlFile(std::string_view bytes)
{
    return ControlFileReader().Read(bytes);
}

int ControlFileStore::Load(const std::string &path)
{
    // Freed first, so a failed read leaves no records and no type bound to old ones.
    Free();
    std::string bytes;
    if (!ReadWholeFile(path, bytes).ok) {
        ShowTextId(kCtrlMsgOpenFailed);
        return 0;
    }
    ControlFileParse parse = ParseControlFile(bytes);
    // Shown in file order once the whole file is read.
    for (const int id : parse.messages)
        ShowTextId(id);
    // Moving the vector keeps every record where it is: the templates' owner
    // links stay valid.
    m_records = std::move(parse.records);
    return 1;
}

int ControlFileStore::Bind()
{
    // Each row is reset first, so a type whose name has no record ends unbound.
    for (DeviceTypeRow &row : DeviceTypeTable()) {
        row.info.pBoundRecord = nullptr;
        for (const CtrlFileDeviceRecord &record : m_records) {
            if (StrEqual(record.szDeviceName, row.info.name)) {
                row.info.pBoundRecord = &record;
                break;
            }
        }
    }
    return 1;
}

void ControlFileStore::Free()
{
    for (DeviceTypeRow &row : DeviceTypeTable())
        row.info.pBoundRecord = nullptr;
    m_records.clear();
    m_records.shrink_to_fit();
}

const CtrlFileDeviceRecord *ControlFileStore::Record(int i) const
{
    return i >= 0 && i < Count() ? &m_records[i] : nullptr;
}

int LoadControlFile()
{
    return LoadControlFile(ProgramFolder() + "CtrlFile.ini");
}

int LoadControlFile(const std::string &path)
{
    return g_CtrlFile.Load(path);
}

int BindControlProtocols()
{
    return g_CtrlFile.Bind();
}

void FreeControlFile()
{
    g_CtrlFile.Free();
}

bool LoadAndBindControlFile()
{
    const int loaded = LoadControlFile();
    // Binding runs even after a failed load, leaving every type unbound because Load has freed the
    // records.
    BindControlProtocols();
    return loaded != 0;
}

} // namespace vexlo
