// The key-definition file CtrlFile.ini beside the program: for each device
// model a record of byte templates, one per remote key, which the remote keys
// fill and send over the device's RS485 bus. Read once at start-up; each record
// is bound to the device type of the same name; read-only afterwards.
//
// The reader is a pure parser over the file's bytes: a line or a template that
// does not parse is skipped and reported by its message id, and nothing is
// written outside the record it belongs to.
#pragma once

#include "mainwnd/core/button_descriptor.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

struct CtrlFileDeviceRecord;

// Message ids of the reader.
inline constexpr int kCtrlMsgOpenFailed = 4094;     // "Open device control file is failed"
inline constexpr int kCtrlMsgUnsupported = 4084;    // "Web Server don't support this command!"
inline constexpr int kCtrlMsgBadCommand = 4051;     // "Please input server command!"

// Kept characters per line; longer lines are cut.
inline constexpr size_t kCtrlLineMax = 129;
// Characters of a device name; longer names are cut.
inline constexpr size_t kCtrlNameMax = 79;
// Records a [DEVICE NUMBER] may ask for; a larger count is refused.
inline constexpr int kCtrlRecordMax = 1024;
// Template bytes: a two-digit hex count.
inline constexpr size_t kCtrlTemplateMax = 255;

// The key lines of the file by number: 0 [DEVICE NUMBER], 1 [DEVICE NAME],
// 2-68 the remote keys (remote key k = number - 2), 69 [PARAMETER], 70 [POWER],
// 71 [EOF], 72 [DISPLAY].
inline constexpr int kCtrlKeyCount = 73;
extern const std::array<const char *, kCtrlKeyCount> CtrlFileKeyTable;
inline constexpr int kCtrlKeyDeviceNumber = 0;
inline constexpr int kCtrlKeyDeviceName = 1;
inline constexpr int kCtrlKeyFirstRemote = 2;
inline constexpr int kCtrlKeyLastRemote = 68;
inline constexpr int kCtrlKeyParameter = 69;
inline constexpr int kCtrlKeyPower = 70;
inline constexpr int kCtrlKeyEof = 71;
inline constexpr int kCtrlKeyDisplay = 72;

// The template of one key. Every template byte has its own variable bit (the
// file's 32-bit mask let bytes j and j + 32 share one; here they do not).
struct CtrlKeyTemplate {
    const CtrlFileDeviceRecord *pRecord = nullptr; // owner once the file defines the key
    std::bitset<kCtrlTemplateMax + 1> varMask;     // bit j: byte j is a variable code
    uint8_t byCount = 0;                           // 0: the key is not defined
    std::vector<uint8_t> bytes;                    // byCount bytes

    bool IsVariable(size_t j) const { return j < varMask.size() && varMask.test(j); }
};

struct CtrlFileDeviceRecord {
    std::array<uint8_t, 16> abyParam{}; // only 0-9 can be set
    CtrlKeyTemplate PowerTemplate;
    std::string szDeviceName; // upper case, at most 79 characters
    std::array<CtrlKeyTemplate, kPanelButtonCount> aKeyTemplate; // remote key k; 67 stays undefined
    uint8_t byDisplay = 0;
};

// "X" + two hex digits (the count), then that many items "X" + two characters:
// "%h" a variable of code h, else a literal hex byte (a non-hex character is 0
// in its place). Text between items is ignored. Fewer items than the count:
// message 4051, the items read stay and the rest are 0. No count at all: an
// undefined key with message 4051. A count of 0 defines nothing.
struct TemplateParse {
    CtrlKeyTemplate value;
    int message = 0; // 0, or 4051
};
TemplateParse ParseKeyTemplate(std::string_view text);

// The records of a file and the messages its lines gave, in order. Reading
// ends at "END" under [EOF], or at the end of the data (also a success).
struct ControlFileParse {
    std::vector<CtrlFileDeviceRecord> records;
    std::vector<int> messages;
};
ControlFileParse ParseControlFile(std::string_view bytes);

// The file's records for the whole run. The records never move once stored,
// so the device types may point at them.
class ControlFileStore {
public:
    // Reads `path`, shows each message of its lines, keeps the records: 1. A
    // file that cannot be opened or read: message 4094, 0 (nothing kept).
    int Load(const std::string &path);
    // Binds each device type to the first record of its name: 1.
    int Bind();
    // Unbinds the types and frees the records.
    void Free();

    int Count() const { return static_cast<int>(m_records.size()); }
    const CtrlFileDeviceRecord *Record(int i) const;

private:
    std::vector<CtrlFileDeviceRecord> m_records;
};

extern ControlFileStore g_CtrlFile;

// Start-up's reader: the program folder's "CtrlFile.ini" into g_CtrlFile. 1 or 0.
int LoadControlFile();
// Overload for a named file.
int LoadControlFile(const std::string &path);
// Binds every device type to its record (or none): 1.
int BindControlProtocols();
// Shut-down: unbinds and frees.
void FreeControlFile();
// Start-up's step: LoadControlFile, then BindControlProtocols whatever the
// load gave; false (start-up ends) when the file could not be read.
bool LoadAndBindControlFile();

} // namespace vexlo
