/*
 * Implements the device tests and text helpers declared in the header. The identity readers copy
 * the product id and firmware under DeviceIdentityMutex, and every model-family test goes through
 * that copy, so none of them reads the text while a login writes it. The address checks build on
 * each other: IsCompleteAddress checks the form, TypedAddressValue gives the number,
 * IsUsableDeviceAddress needs both, and DeviceAddressRefusal turns a failure into a text id. The
 * byte converters share the private Upper, PairDigit and LeadingNumber helpers.
 */
#include "core/helpers.h"

#include "core/app_state.h"
#include "core/text_table.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vexlo {
namespace {

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// The digit value of an upper-cased character, as the device helpers compute it:
// code - 48 up to code 64 (signed byte), else code - 55.
int PairDigit(char c)
{
    // Going through signed char makes a byte above 127 negative, so it takes the code - 48 branch.
    // Examples: 'A' (65) gives 10 and '9' (57) gives 9, while a non-hex 'G' (71) gives 16.
    const int code = static_cast<signed char>(c);
    return code <= 64 ? code - 48 : code - 55;
}

// atoi-style: blanks skipped, optional sign, leading digits; 0 when no number.
// Computed modulo 2^32, which keeps the low 8 bits exact.
uint32_t LeadingNumber(std::string_view token)
{
    // Trace of " -3x": the blank is skipped, the sign is noted, 3 is read, and the result is 2^32
    // - 3, whose low byte is 253.
    size_t i = token.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos)
        return 0;
    const bool negative = token[i] == '-';
    if (token[i] == '-' || token[i] == '+')
        ++i;
    uint32_t n = 0;
    for (; i < token.size() && IsDigit(token[i]); ++i)
        n = n * 10u + uint32_t(token[i] - '0');
    return negative ? 0u - n : n;
}

constexpr std::array<uint8_t, 11> kCodeList = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 25};

} // namespace

std::mutex &DeviceIdentityMutex()
{
    static std::mutex m;
    return m;
}

std::string CurrentProductId()
{
    if (!g_lpApp)
        return {};
    // The lock covers only the copy; the caller works on the returned text after the lock is
    // released.
    std::lock_guard lock(DeviceIdentityMutex());
    return g_lpApp->m_strProductID;
}

std::string CurrentFirmware()
{
    if (!g_lpApp)
        return {};
    std::lock_guard lock(DeviceIdentityMutex());
    return g_lpApp->str_FWVersion;
}

bool IsModelFamilyA()
{
    return CurrentModelFamily() == ModelFamily::A;
}

bool IsModelFamilyB()
{
    return CurrentModelFamily() == ModelFamily::B;
}

bool IsModelFamilyC()
{
    return CurrentModelFamily() == ModelFamily::C;
}

bool IsModelFamilyD()
{
    return CurrentModelFamily() == ModelFamily::D;
}

ModelFamily ModelFamilyOf(std::string_view productId)
{
    // The match is exact, so an empty product id matches no family.
    const auto isOneOf = [&](std::initializer_list<std::string_view> ids) {
        return std::find(ids.begin(), ids.end(), productId) != ids.end();
    };
    if (isOneOf({"K9P2", "K9P4", "K9P6"}))
        return ModelFamily::A;
    if (isOneOf({"K3T1"}))
        return ModelFamily::B;
    if (isOneOf({"K5L1"}))
        return ModelFamily::C;
    if (isOneOf({"K7Z3", "K7Z5", "K7Z7"}))
        return ModelFamily::D;
    return ModelFamily::None;
}

ModelFamily CurrentModelFamily()
{
    return ModelFamilyOf(CurrentProductId()); // the product id under its lock
}

uint8_t IsMultiChannelDevice()
{
    return g_lpApp ? g_lpApp->m_bMultiChannel.load() : 0;
}

int HasDeviceFeature(uint32_t mask)
{
    // && binds tighter than ?:, so a missing state object gives 0 without reading the mask.
    return g_lpApp && (mask & g_lpApp->m_dwFeatureMask) != 0 ? 1 : 0;
}

int CompareVersion(std::string_view first, std::string_view second)
{
    if (first.size() != 4 || second.size() != 4)
        return -1;
    for (size_t i = 0; i < 4; ++i) {
        // Signed compare means a byte above 127 sorts below any ASCII character. Example: ("1.20",
        // "1.31") first differs at index 2, where '2' < '3', giving 1.
        const auto a = static_cast<signed char>(first[i]);
        const auto b = static_cast<signed char>(second[i]);
        if (a != b)
            return a < b ? 1 : 2;
    }
    return 0;
}

int StrEqual(std::string_view a, std::string_view b)
{
    return a == b ? 1 : 0;
}

int IsDottedAddress(std::string_view text)
{
    // all_of is true over an empty range, so "" counts as a dotted address.
    return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; }) ? 2 : 1;
}

uint32_t TypedAddressValue(std::string_view text)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Trace of "192.168.1": the parts are 192, 168 and 1, then the text is empty, so the
        // fourth part is empty, reads as -1 and stores 0, giving 0xC0A80100.
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        int octet = part.empty() ? -1 : 0;
        for (char c : part) {
            if (!IsDigit(c) || octet > 255) {
                octet = -1;
                break;
            }
            octet = octet * 10 + (c - '0');
        }
        value = (value << 8) | static_cast<uint32_t>(octet >= 0 && octet <= 255 ? octet : 0);
    }
    return value;
}

bool IsCompleteAddress(std::string_view text)
{
    // parts counts the part now being read. "1.2.3" ends at npos with 3 parts and is refused.
    // "1.2.3.4.5" is refused when part 5 is reached. A trailing dot leaves an empty part, which is
    // also refused.
    for (int parts = 1;; ++parts) {
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // The three-digit limit refuses "0001" even though its value is small.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit))
            return false;
        int value = 0;
        for (char c : part)
            value = value * 10 + (c - '0');
        if (value > 255 || parts > 4)
            return false;
        if (dot == std::string_view::npos)
            return parts == 4;
        text.remove_prefix(dot + 1);
    }
}

bool IsUsableDeviceAddress(std::string_view text)
{
    return IsCompleteAddress(text) && TypedAddressValue(text) != 0;
}

int DeviceAddressRefusal(std::string_view address, std::string_view netMask)
{
    if (!IsUsableDeviceAddress(address))
        return kTextInvalidIpAddress;
    if (!IsUsableDeviceAddress(netMask))
        return kTextInvalidNetMask;
    return 0;
}

int SplitToIntegers(std::string_view text, std::span<uint8_t> bytes, std::string_view delims)
{
    // The span is cleared first so that bytes past the last token read 0.
    std::fill(bytes.begin(), bytes.end(), uint8_t {0});
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    const std::string_view s = upper;
    size_t tokens = 0;
    // Tokens past bytes.size() are still counted but not stored, so the result stays 1. Example:
    // "10..0.300" with "." gives 10, 0 and 44.
    for (size_t pos = s.find_first_not_of(delims); pos != std::string_view::npos;
         pos = s.find_first_not_of(delims, pos)) {
        // find_first_of returns npos for the last token, so min clamps the end to the text's size.
        const size_t end = std::min(s.find_first_of(delims, pos), s.size());
        if (tokens < bytes.size())
            bytes[tokens] = static_cast<uint8_t>(LeadingNumber(s.substr(pos, end - pos)));
        ++tokens;
        pos = end;
    }
    return tokens == 0 ? 0 : 1;
}

int HexPairsToBytes(std::string_view text, std::span<uint8_t> bytes, char sep)
{
    std::string digits;
    for (char c : text)
        if (c != sep)
            digits += Upper(c);
    // A trailing odd character is dropped by the division, and bytes past count are not written.
    const size_t count = std::min(digits.size() / 2, bytes.size());
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(16 * PairDigit(digits[2 * i]) + PairDigit(digits[2 * i + 1]));
    return 1;
}

int MacTextToBytes(std::string_view text, std::span<uint8_t, 6> bytes)
{
    // The length is checked before anything is written, so a wrong length leaves the bytes as they
    // were.
    if (text.size() != 12)
        return 0;
    std::fill(bytes.begin(), bytes.end(), uint8_t {0});
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    // This runs after the fill, so a non-hex character leaves all six bytes zero.
    if (!std::all_of(upper.begin(), upper.end(), IsHexDigit))
        return 0;
    // The text now holds exactly 12 hex digits, so the six pairs fill the span and no separator is
    // removed.
    HexPairsToBytes(upper, bytes, '\0');
    return 1;
}

std::string TwoDigitText(int n)
{
    // Examples: 2007 gives 7 and so "07"; 123 gives 23 and so "23".
    const int r = n % 100;
    std::string text = r > 9 ? "" : "0";
    text += std::to_string(r);
    return text;
}

int FilterDigits(std::string &text, int mode)
{
    if (text.size() > 255)
        return 0;
    std::string kept;
    for (char c : text) {
        // A '-' is kept only while nothing is kept yet, so only a leading minus survives.
        if (mode == 0 && (IsDigit(c) || (c == '-' && kept.empty())))
            kept += c;
        else if (mode == 1 && IsDigit(c))
            kept += c;
    }
    text = kept;
    return 1;
}

int LoadSplitString(int id, std::string &first, std::string &second)
{
    const std::string_view text = LoadText(id);
    const size_t dollar = text.find('$');
    // With no '$', min(npos, 49) takes the first 49 characters. Example: "Yes$No" gives "Yes" and
    // "No".
    first = std::string(text.substr(0, std::min<size_t>(dollar, 49)));
    second = dollar == std::string_view::npos ? std::string() : std::string(text.substr(dollar + 1, 49));
    return 1;
}

uint8_t CodeToListIndex(uint8_t code)
{
    const auto *it = std::find(kCodeList.begin(), kCodeList.end(), code);
    // The index is the iterator distance, so 25 gives 10. A code not in the list gives 0, the same
    // as code 0.
    return it == kCodeList.end() ? 0 : static_cast<uint8_t>(it - kCodeList.begin());
}

uint8_t ListIndexToCode(uint8_t index)
{
    return index < kCodeList.size() ? kCodeList[index] : 0;
}

void WipeText(std::string &text)
{
    // Through a volatile pointer, so that the zeros are written even though the
    // text is emptied right after.
    volatile char *p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace vexlo
