// Fuzz target: the playback search's disk reply (/GetDvrHDD.cgi), the disk
// list made from it and the disk value of a list text.
#include "fuzz_check.h"

#include "mainwnd/core/playback_search.h"

#include <string>
#include <string_view>
#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> body(data, data + size);
    const DvrHddReply reply = ParseDvrHddReply(body);
    const std::vector<std::string> items = DiskListItems(reply);
    FUZZ_CHECK(!items.empty() && items.back() == "ALL" && items.size() <= 257);
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        const std::string value = DiskValueOfText(items[i]);
        FUZZ_CHECK(!value.empty() && DiskName(std::stoi(value)) == items[i]);
    }
    // The body as a typed list text.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    DiskValueOfText(text);
    FUZZ_CHECK(SortedInsertPosition(items, text) <= items.size());
    return 0;
}
