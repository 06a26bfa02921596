// Fuzz target: the device's event log. The count reply and a page reply read
// alone, then a whole fetch over a scripted exchange: the input after its
// three option bytes (MAX LOG LIST as u16 LE, the room of the page read)
// is a list of replies, each a u16 LE length and its bytes (the first is the
// count reply), and the rows of both log windows over what was fetched.
#include "fuzz_check.h"

#include "platform/bytes.h"
#include "setup_core/server_log.h"
#include "setup_core/sheet_progress.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Answers each request with the next scripted reply; a reply larger than the
// buffer offered fails as the command channel does, and so does the end of the script.
class ScriptedExchange final : public CommandExchange {
public:
    explicit ScriptedExchange(std::vector<std::vector<uint8_t>> replies) : m_replies(std::move(replies)) {}
    std::string SessionId() const override { return "S"; }
    int Send(const CgiRequest &request, std::span<const uint8_t>, std::span<uint8_t> reply, size_t *length,
             std::stop_token) override
    {
        FUZZ_CHECK(request.IsValid());
        if (m_next >= m_replies.size())
            return 0;
        const std::vector<uint8_t> &r = m_replies[m_next++];
        if (r.size() > reply.size())
            return 0;
        std::copy(r.begin(), r.end(), reply.begin());
        if (length)
            *length = r.size();
        return 1;
    }
    size_t Used() const { return m_next; }

private:
    std::vector<std::vector<uint8_t>> m_replies;
    size_t m_next = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The whole input as a count reply and as a page.
    const std::vector<uint8_t> whole(data, data + size);
    if (const auto count = ParseServerLogCount(whole)) {
        const std::string again = "COUNT=" + std::to_string(*count) + ";";
        FUZZ_CHECK(ParseServerLogCount(std::vector<uint8_t>(again.begin(), again.end())) == count);
    }
    if (size < 3)
        return 0;
    const int32_t maxLogList = GetLe16(data);
    const size_t room = data[2];
    const ServerLogPage page = ParseServerLogPage(whole, room);
    FUZZ_CHECK(page.recordsInReply == size / kServerLogRecordSize);
    FUZZ_CHECK(page.wellFormed == (size % kServerLogRecordSize == 0));
    FUZZ_CHECK(page.records.size() == std::min(page.recordsInReply, room));
    for (size_t i = 0; i < page.records.size(); ++i) {
        uint8_t packed[kServerLogRecordSize];
        page.records[i].Pack(packed);
        FUZZ_CHECK(std::memcmp(packed, data + i * kServerLogRecordSize, sizeof packed) == 0);
        FUZZ_CHECK(page.records[i].Name().size() <= 16);
    }

    // The fetch over the scripted replies.
    std::vector<std::vector<uint8_t>> replies;
    for (size_t at = 3; at + 2 <= size;) {
        const size_t n = std::min<size_t>(GetLe16(data + at), size - at - 2);
        replies.emplace_back(data + at + 2, data + at + 2 + n);
        at += 2 + n;
    }
    std::optional<uint32_t> declared;
    if (!replies.empty() && replies[0].size() <= kServerLogCountReplySize)
        declared = ParseServerLogCount(replies[0]);
    ScriptedExchange exchange(replies);
    ServerLogBuffer buffer;
    std::vector<int32_t> commands;
    const ServerLogFetchResult result =
        FetchServerLog(exchange, maxLogList, buffer, {}, [&](int32_t command, int32_t) { commands.push_back(command); });
    FUZZ_CHECK(buffer.Size() <= kServerLogMaxRecords);
    switch (result.result) {
    case kServerLogEmpty:
        FUZZ_CHECK(declared == 0u && commands.empty() && exchange.Used() == 1);
        break;
    case kServerLogFetched:
        FUZZ_CHECK(declared && result.count <= std::min<uint32_t>(*declared, static_cast<uint32_t>(maxLogList)));
        FUZZ_CHECK(result.count <= buffer.Size());
        [[fallthrough]];
    case kServerLogFailed:
        // A started bar always ends cleared.
        FUZZ_CHECK(commands.empty() || (commands.front() == kProgressStart && commands.back() == kProgressClear));
        break;
    default:
        FUZZ_CHECK(false);
    }
    const std::vector<ServerLogRecord> records = buffer.Records();
    const uint32_t mask = size >= 7 ? GetLe32(data + 3) : kServerLogClearMask;
    for (const ServerLogStyle style : {ServerLogStyle::Dvr, ServerLogStyle::Clear}) {
        const std::vector<ServerLogRow> rows = ServerLogRows(style, records, mask);
        FUZZ_CHECK(rows.size() <= records.size());
        for (size_t i = 0; i < rows.size(); ++i)
            FUZZ_CHECK(std::stoi(rows[i].no) == static_cast<int>(i + 1) && !rows[i].event.empty());
    }
    return 0;
}
