// Fuzz target: the recorded-event list's reply (/GetSearchList.cgi) and the
// disk map (/GetDvrHDD.cgi): no read past the reply, at most 127 records, and
// every record's texts made.
#include "fuzz_check.h"

#include "backup/core/search_list.h"

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> reply(data, size);
    const auto events = ParseSearchListReply(reply);
    FUZZ_CHECK(events.size() <= 127);
    FUZZ_CHECK(size >= 4 + 16 * events.size() || events.empty());
    for (const RecordEvent &e : events) {
        EventTypeText(e);
        EventChannelText(e);
        FUZZ_CHECK(EventTimeText(e).size() >= 20);
        const JumpRecord j = JumpOf(e, 0);
        FUZZ_CHECK(j.channel >= 0 && j.channel <= 16);
    }
    const auto bits = DiskBitsOf(reply);
    FUZZ_CHECK(bits.size() <= 256);
    for (int bit : bits)
        FUZZ_CHECK(!BackupDiskName(bit).empty());
    return 0;
}
