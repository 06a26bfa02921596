#include "core/address_book_file.h"

#include "platform/bytes.h"
#include "platform/handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo {
namespace {

constexpr uint32_t kCheckUse = 0x12121212;
constexpr uint32_t kCheckUser = 0x4C4C4C4C;
constexpr uint32_t kCheckComment = 0x8A8A8A8A;
constexpr size_t kUserAt = 4, kAddressAt = 136, kCommentAt = 268, kPortAt = 396;
constexpr size_t kTextField = 128;

void PutU32(std::string &out, size_t at, uint32_t v)
{
    PutLe32(reinterpret_cast<uint8_t *>(out.data() + at), v);
}

uint32_t GetU32(std::string_view in, size_t at)
{
    return GetLe32(reinterpret_cast<const uint8_t *>(in.data() + at));
}

// At most `max` bytes of `text`, never ending inside a UTF-8 character.
std::string_view CutText(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

void PutText(std::string &out, size_t at, std::string_view text)
{
    const std::string_view cut = CutText(text, kIPRecordTextMax);
    std::memcpy(out.data() + at, cut.data(), cut.size()); // the rest stays zero
}

std::string GetText(std::string_view record, size_t at)
{
    std::string_view field = record.substr(at, kTextField);
    field = field.substr(0, field.find('\0'));
    return std::string(CutText(field, kIPRecordTextMax));
}

// The system's text for `err`, starting in lower case to follow a colon.
std::string SystemReason(int err)
{
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace

std::string EncodeIPRecord(const IPRecord &entry)
{
    std::string out(kIPRecordSize, '\0');
    PutU32(out, 0, kCheckUse);
    PutText(out, kUserAt, entry.user);
    PutU32(out, 132, kCheckUser);
    PutText(out, kAddressAt, entry.address);
    PutU32(out, 264, kCheckComment);
    PutText(out, kCommentAt, entry.comment);
    out[kPortAt] = static_cast<char>(entry.port & 0xFF);
    out[kPortAt + 1] = static_cast<char>(entry.port >> 8);
    return out;
}

std::string EncodeIPRecords(const std::vector<IPRecord> &entries)
{
    std::string out;
    out.reserve(entries.size() * kIPRecordSize);
    for (const IPRecord &e : entries)
        out += EncodeIPRecord(e);
    return out;
}

IPRecordDecode DecodeIPRecords(std::string_view bytes)
{
    IPRecordDecode result;
    const size_t count = bytes.size() / kIPRecordSize;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view r = bytes.substr(i * kIPRecordSize, kIPRecordSize);
        if (GetU32(r, 0) != kCheckUse || GetU32(r, 132) != kCheckUser || GetU32(r, 264) != kCheckComment) {
            result.ok = false;
            result.badRecord = i;
            result.entries.clear();
            return result;
        }
        IPRecord e;
        e.user = GetText(r, kUserAt);
        e.address = GetText(r, kAddressAt);
        e.comment = GetText(r, kCommentAt);
        e.port = static_cast<uint16_t>(static_cast<uint8_t>(r[kPortAt]) | (static_cast<uint8_t>(r[kPortAt + 1]) << 8));
        result.entries.push_back(std::move(e));
    }
    return result;
}

std::string AddressBookPath(const std::string &programFolder)
{
    if (!programFolder.empty() && programFolder.back() != '/')
        return programFolder + "/IPRecord.dat";
    return programFolder + "IPRecord.dat";
}

AddressBookLoad LoadAddressBookFile(const std::string &path)
{
    AddressBookLoad load;
    const auto fail = [&load](std::string reason) {
        load.reason = std::move(reason);
        return load;
    };
    // The book is only read here: it is written back whole, by replacement, so
    // a book that this user may read but not write still opens. Only a
    // missing file is created: O_EXCL never follows a link, so a link to a
    // missing file fails on the second plain open instead of making its
    // target. The opener never waits on what stands at the name and refuses
    // anything but a regular file.
    UniqueFd fd;
    off_t size = 0;
    FileResult opened = OpenFileToRead(path, fd, size);
    if (opened.missing) {
        opened = OpenFileToRead(path, fd, size, O_CREAT | O_EXCL, 0600);
        if (!opened.ok && opened.errorCode == EEXIST)
            opened = OpenFileToRead(path, fd, size);
    }
    if (opened.notRegular)
        return fail("not a regular file");
    if (!opened.ok)
        return fail(SystemReason(opened.errorCode));
    // A huge file is refused unread; the read's own bound holds for a file
    // that grows meanwhile.
    if (size > static_cast<off_t>(kAddressBookMaxBytes))
        return fail(SystemReason(EFBIG));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    if (const FileResult read = ReadOpenFile(fd.Get(), path, bytes, kAddressBookMaxBytes); !read.ok)
        return fail(SystemReason(read.errorCode));
    IPRecordDecode decoded = DecodeIPRecords(bytes);
    if (!decoded.ok) {
        load.badRecord = true;
        return fail("not an address book file");
    }
    load.entries = std::move(decoded.entries);
    return load;
}

FileResult SaveAddressBookFile(const std::string &path, const std::vector<IPRecord> &entries)
{
    return WriteFileAtomic(path, EncodeIPRecords(entries));
}

AddressBook::AddressBook(std::vector<IPRecord> entries) : m_entries(std::move(entries))
{
    // The book opens with its last entry selected.
    m_iCurSel = Count() - 1;
}

bool AddressBook::Select(int row)
{
    if (row < 0 || row >= Count())
        return false;
    m_iCurSel = row;
    return true;
}

int AddressBook::CheckEntry(const std::string &user, const std::string &address, long long port)
{
    if (user.empty() || address.empty())
        return 4079;
    if (port < 1 || port > 9999)
        return 4053;
    return 0;
}

int AddressBook::Add(const std::string &user, const std::string &address, long long port, const std::string &comment)
{
    if (const int refusal = CheckEntry(user, address, port))
        return refusal;
    m_entries.push_back({user, address, comment, static_cast<uint16_t>(port)});
    m_iCurSel = Count() - 1;
    return 0;
}

int AddressBook::EditSelected(const std::string &user, const std::string &address, long long port,
                              const std::string &comment)
{
    if (m_iCurSel < 0)
        return 4052;
    if (const int refusal = CheckEntry(user, address, port))
        return refusal;
    m_entries[static_cast<size_t>(m_iCurSel)] = {user, address, comment, static_cast<uint16_t>(port)};
    return 0;
}

int AddressBook::DeleteSelected()
{
    if (m_iCurSel < 0)
        return 4052;
    m_entries.erase(m_entries.begin() + m_iCurSel);
    m_iCurSel = Count() - 1;
    return 0;
}

} // namespace vexlo
