// Fuzz target: the records of the player link, from either side, as a stream
// cut at any byte: every record parsed lies inside the input, paths come whole
// and without zero bytes, and a record rebuilt from a parsed one reads back the same.
#include "fuzz_check.h"

#include "backup/core/player_link_message.h"

#include <string>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LinkParseResult one = ParseLinkRecord(data, size);
    if (one.result == LinkParse::Ok)
        FUZZ_CHECK(one.consumed >= kLinkHeaderSize && one.consumed <= size);

    // The same bytes arriving in two pieces, split by the first byte's value.
    LinkRecordStream stream;
    const size_t cut = size ? data[0] % (size + 1) : 0;
    stream.Append(reinterpret_cast<const char *>(data), cut);
    stream.Append(reinterpret_cast<const char *>(data) + cut, size - cut);
    LinkRecord record;
    size_t records = 0;
    while (stream.Next(record) == LinkParse::Ok) {
        FUZZ_CHECK(++records <= size / kLinkHeaderSize);
        std::string rebuilt;
        if (record.type == LinkType::Path || record.type == LinkType::Lock) {
            FUZZ_CHECK(!record.path.empty() && record.path.size() <= kMaxLinkPayload);
            FUZZ_CHECK(record.path.find('\0') == std::string::npos);
            rebuilt = BuildLinkPath(record.type, record.path);
        } else {
            rebuilt = BuildLinkRecord(record.type, record.value);
        }
        const LinkParseResult again
            = ParseLinkRecord(reinterpret_cast<const uint8_t *>(rebuilt.data()), rebuilt.size());
        FUZZ_CHECK(again.result == LinkParse::Ok && again.consumed == rebuilt.size());
        FUZZ_CHECK(again.record.type == record.type && again.record.value == record.value
            && again.record.path == record.path);
    }
    return 0;
}
