// Fuzz target: the alarm event file AlarmData.dat as the alarm recorder appends
// to it and as the alarm list's save rewrites it, through the real functions on
// a file in a private folder. The first byte chooses the operation, the second
// which of the alarm list's eight entries ("r0" ... "r7") are marked deleted;
// the rest is the file.
#include "fuzz_check.h"

#include "recording/system_config.h"
#include "support/temp_dir.h"

#include <cstring>
#include <string>
#include <string_view>

using namespace vexlo;

namespace {

struct FileView {
    bool ok = false;
    uint16_t count = 0;
    std::string bytes;

    explicit FileView(std::string b) : bytes(std::move(b))
    {
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
        ok = bytes.size() >= kAlarmDBHeaderSize && GetLe16(p) == kAlarmDBMagic;
        count = ok ? GetLe16(p + 2) : 0;
    }
    AlarmDBItem_Struct Record(size_t i) const
    {
        return AlarmDBItem_Struct::Unpack(reinterpret_cast<const uint8_t *>(bytes.data()) + kAlarmDBHeaderSize +
                                          i * kAlarmDBItemSize);
    }
};

std::string_view Name(const AlarmDBItem_Struct &item)
{
    return {item.szRecordFile, strnlen(item.szRecordFile, sizeof item.szRecordFile)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const test::TempDir folder;
    const std::string path = folder / "AlarmData.dat";
    const std::string original(reinterpret_cast<const char *>(data + 2), size - 2);
    test::WriteFileBytes(path, original);

    SystemConfig config(folder.Path() + "/");
    if ((data[0] & 1) == 0) {
        config.AlarmDB_BeginRecord("r9");
        const int result = config.AlarmDB_AppendRecord(1234, "127.0.0.1");
        const FileView after(test::ReadFileBytes(path));
        if (result == 0) {
            // A damaged file stays as it was.
            FUZZ_CHECK(after.bytes == original);
            return 0;
        }
        FUZZ_CHECK(after.ok && after.count >= 1);
        FUZZ_CHECK(after.bytes.size() >= kAlarmDBHeaderSize + size_t{after.count} * kAlarmDBItemSize);
        const AlarmDBItem_Struct newest = after.Record(after.count - 1u);
        FUZZ_CHECK(Name(newest) == "r9" && newest.dwFrameCount == 1234);
        return 0;
    }

    // The alarm list's table, entries marked deleted by the second byte.
    for (int i = 0; i < 8; ++i) {
        AlarmDBItem_Struct item;
        item.szRecordFile[0] = 'r';
        item.szRecordFile[1] = static_cast<char>('0' + i);
        if (data[1] & (1 << i))
            item.byFlags |= kAlarmDBDeleted;
        config.m_lpAlarmDBItem_Struct.push_back(item);
    }
    config.m_bAlarmDBModified = true;
    FUZZ_CHECK(config.AlarmDB_Save() == 1);
    const FileView after(test::ReadFileBytes(path));
    FUZZ_CHECK(after.ok && after.bytes.size() == kAlarmDBHeaderSize + size_t{after.count} * kAlarmDBItemSize);
    for (size_t i = 0; i < after.count; ++i) {
        const AlarmDBItem_Struct record = after.Record(i);
        const std::string_view name = Name(record);
        const bool deleted = name.size() == 2 && name[0] == 'r' && name[1] >= '0' && name[1] <= '7' &&
                             (data[1] & (1 << (name[1] - '0')));
        FUZZ_CHECK(!deleted);
    }
    FUZZ_CHECK(config.m_lpAlarmDBItem_Struct.empty() && !config.m_bAlarmDBModified);
    return 0;
}
