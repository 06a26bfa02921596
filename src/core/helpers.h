// Small shared helpers: the device tests that switch device-dependent behaviour
// and text helpers for numbers, addresses and resource texts. Many callers branch
// on their exact results, so the results (including the odd ones) are kept.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

// Guards the device identity texts of the state object (m_strProductID,
// str_FWVersion and the other versions, m_strHostName, m_szMacAddress): the
// login and the re-login write them while the UI thread and the workers read
// them. A leaf lock: held only to copy, compare or assign, never around a call
// that takes another lock.
std::mutex &DeviceIdentityMutex();
// Copies of the product id and the firmware version taken under that lock
// (empty without a state object).
std::string CurrentProductId();
std::string CurrentFirmware();

// Model families by g_lpApp->m_strProductID (exact, case-sensitive); all false
// when there is no state object or no product id yet.
bool IsModelFamilyA(); // "K9P2", "K9P4", "K9P6": DVRs with 16, 8 and 4 channels
bool IsModelFamilyB(); // "K3T1": the video server
bool IsModelFamilyC(); // "K5L1"
bool IsModelFamilyD(); // "K7Z3", "K7Z5", "K7Z7"

// The same four tests as one value, for decisions written over plain data.
enum class ModelFamily { None, A, B, C, D };
ModelFamily CurrentModelFamily();
// The family of a product id (exact, case-sensitive); None for any other text.
ModelFamily ModelFamilyOf(std::string_view productId);

// g_lpApp->m_bMultiChannel as stored (0 without a state object).
uint8_t IsMultiChannelDevice();
// 1 when `mask` shares a set bit with g_lpApp->m_dwFeatureMask, else 0.
int HasDeviceFeature(uint32_t mask);

// -1 when either text is not exactly 4 characters; else, at the first differing
// character compared as signed bytes, 1 when `first`'s is lower and 2 when it is
// higher; 0 when equal. Called as (threshold, firmware): a result other than 2
// means firmware >= threshold, 1 means firmware > threshold.
int CompareVersion(std::string_view first, std::string_view second);

// 1 when the texts are equal byte for byte, else 0.
int StrEqual(std::string_view a, std::string_view b);

// 2 when every character is a digit or "." (the empty text too): a dotted
// address; 1 otherwise: a host name.
int IsDottedAddress(std::string_view text);

// The number a typed dotted address stands for, first octet in the high byte,
// as an address edit reads it: each of the first four parts is a number 0-255,
// and a part that is missing, empty, not a number or above 255 reads as 0
// ("192.168.1" is 192.168.1.0). Parts past the fourth are ignored.
uint32_t TypedAddressValue(std::string_view text);
// Whether `text` names an address whole: four numbers 0-255 of one to three
// digits separated by dots (0.0.0.0 too).
bool IsCompleteAddress(std::string_view text);
// Whether `text` may be given to a device as its own address or net mask: a
// complete address, not 0.0.0.0. A blank or incomplete text does not name an
// address, and a device told that its address or mask is 0.0.0.0 is out of
// reach until someone stands at it.
bool IsUsableDeviceAddress(std::string_view text);
// The texts that refuse them (text table ids).
inline constexpr int kTextInvalidIpAddress = 4120; // "You should type a valid IP address"
inline constexpr int kTextInvalidNetMask = 4121;   // "You should type a valid net mask"
inline constexpr int kTextInvalidGateway = 4122;   // "You should type a valid gateway"
inline constexpr int kTextInvalidDns = 4123;       // "You should type a valid DNS address"
// 0 when `address` and `netMask` may both be given to a device as its own,
// else the text id that refuses the first that may not (address, then mask).
int DeviceAddressRefusal(std::string_view address, std::string_view netMask);

// Clears `bytes`, splits the upper-cased text at any of `delims` (runs count as
// one; leading and trailing ones are ignored) and stores each token's leading
// number (blanks skipped, optional sign, 0 when none) cut to its low 8 bits, for
// the first bytes.size() tokens. 0 when there is no token, else 1. Octets above
// 255 wrap ("10.0.0.300" gives 10, 0, 0, 44): validate before sending to a device.
int SplitToIntegers(std::string_view text, std::span<uint8_t> bytes, std::string_view delims);

// Removes every `sep`, upper-cases the rest and turns each pair of characters into
// one byte, high digit first, for at most bytes.size() bytes (a trailing odd
// character is ignored; the bytes it writes are cleared first). A character's
// value is code - 48 up to code 64, else code - 55: non-hex characters are NOT
// rejected, so validate first where a typed text goes to a device. 1.
int HexPairsToBytes(std::string_view text, std::span<uint8_t> bytes, char sep);

// Twelve hex digits (either case) to 6 bytes, first pair first: 1. 0 when the
// text is not 12 characters (bytes untouched) or holds a non-hex character (the
// bytes are left zero).
int MacTextToBytes(std::string_view text, std::span<uint8_t, 6> bytes);

// r = n % 100 (sign of n): r > 9 gives "r", else "0r" (7 -> "07", 2007 -> "07").
std::string TwoDigitText(int n);

// Keeps, in order: mode 0 the digits and a "-" while nothing is kept yet
// ("a-12-3" -> "-123", "--1" -> "-1"); mode 1 the digits only; any other mode
// nothing. 1; a text longer than 255 characters is left alone and gives 0.
int FilterDigits(std::string &text, int mode);

// Text `id` of the text table split at its first "$": before it into `first`,
// after it into `second` (each cut to 49 characters); no "$" puts the whole text
// into `first` and leaves `second` empty. 1.
int LoadSplitString(int id, std::string &first, std::string &second);

// The code list {0, 1, ..., 9, 25} at indices 0..10.
uint8_t CodeToListIndex(uint8_t code); // 0 when the code is not in the list
uint8_t ListIndexToCode(uint8_t index); // 0 when the index is above 10

// Overwrites the text's bytes with zeros before it is emptied (passwords).
void WipeText(std::string &text);

} // namespace vexlo
