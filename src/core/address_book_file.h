// The address book: IPRecord.dat in the program folder, a sequence of fixed
// 400-byte records (no header; the count is the file size / 400, a shorter tail
// is ignored), and the widget-free model the address-book window shows.
//
// Record layout (little-endian):
//   0   u32  0x12121212
//   4   128  user name, NUL-terminated, at most 127 bytes, zero-filled after the NUL
//   132 u32  0x4C4C4C4C
//   136 128  device IP address or host name, as the user name
//   264 u32  0x8A8A8A8A
//   268 128  comment, as the user name
//   396 u16  web port
//   398 u16  0
#pragma once

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

inline constexpr size_t kIPRecordSize = 400;
inline constexpr size_t kIPRecordTextMax = 127; // bytes of a text field before its NUL

// One address-book entry.
struct IPRecord {
    std::string user;
    std::string address; // dotted IPv4 address or host name
    std::string comment;
    uint16_t port = 0;
    bool operator==(const IPRecord &) const = default;
};

// The 400 bytes of one record; texts are cut to 127 bytes (never inside a UTF-8 character).
std::string EncodeIPRecord(const IPRecord &entry);
std::string EncodeIPRecords(const std::vector<IPRecord> &entries);

struct IPRecordDecode {
    bool ok = true;
    size_t badRecord = 0; // the first record with a wrong marker, when not ok
    std::vector<IPRecord> entries;
};
// Every whole record in order; any wrong marker makes the whole file bad. A text
// without a NUL inside its field is cut to 127 bytes.
IPRecordDecode DecodeIPRecords(std::string_view bytes);

// Program folder + "IPRecord.dat".
std::string AddressBookPath(const std::string &programFolder);

// The largest book read: some 42,000 entries, far beyond a list kept by hand,
// and read in milliseconds from the local disc that holds the program folder.
inline constexpr size_t kAddressBookMaxBytes = 16u << 20;

struct AddressBookLoad {
    bool badRecord = false; // a marker was wrong (the file is left as it is)
    // Why the book cannot be read, for the user: the system's reason, "not a
    // regular file", "file too large" or "not an address book file"; empty when
    // it was read.
    std::string reason;
    std::vector<IPRecord> entries;
    bool Ok() const { return reason.empty(); }
};
// Reads the book, creating an empty file (mode 0600: it names devices and users)
// when there is none. The book is only read (a book that this user may read
// but not write opens; its save then fails and says why). A link to a missing
// file is not followed into a new file.
// Only a regular file of at most kAddressBookMaxBytes is read, so a device or
// a pipe in its place cannot hold up the caller: it is opened without waiting
// and refused as "not a regular file" before anything reads it.
AddressBookLoad LoadAddressBookFile(const std::string &path);
// Replaces the whole file atomically: a failed write leaves the old book.
FileResult SaveAddressBookFile(const std::string &path, const std::vector<IPRecord> &entries);

// The entries, the common selection of the four lists and the entry row's checks.
class AddressBook {
public:
    AddressBook() = default;
    explicit AddressBook(std::vector<IPRecord> entries);

    const std::vector<IPRecord> &Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The selected row, -1 for none.
    int Selected() const { return m_iCurSel; }
    // Selects `row` when it is a row; returns whether it is one.
    bool Select(int row);

    // The entry row's checks: 0 when the entry may be stored, else the text id
    // of the refusal (4079 empty user or address, 4053 port outside 1..9999).
    static int CheckEntry(const std::string &user, const std::string &address, long long port);

    // Appends a checked entry and selects it (0), or returns the refusal.
    int Add(const std::string &user, const std::string &address, long long port, const std::string &comment);
    // Replaces the selected entry after the same checks and keeps it selected;
    // 4052 without a selection.
    int EditSelected(const std::string &user, const std::string &address, long long port, const std::string &comment);
    // Removes the selected entry and selects the new last row (none when the book
    // is empty); 4052 without a selection.
    int DeleteSelected();

private:
    std::vector<IPRecord> m_entries;
    int m_iCurSel = -1;
};

} // namespace vexlo
