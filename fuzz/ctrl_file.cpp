// Fuzz target: the key-definition file CtrlFile.ini, any bytes, through the
// pure reader the start-up's load uses; and the byte template of one key on the
// first line of the input.
#include "fuzz_check.h"

#include "mainwnd/core/ctrl_file.h"

#include <string>
#include <string_view>

using namespace vexlo;

namespace {

void CheckTemplate(const CtrlKeyTemplate &t, const CtrlFileDeviceRecord *owner)
{
    FUZZ_CHECK(t.bytes.size() == t.byCount);
    FUZZ_CHECK(t.pRecord == (t.byCount > 0 ? owner : nullptr));
    for (size_t j = t.byCount; j < t.varMask.size(); ++j)
        FUZZ_CHECK(!t.IsVariable(j));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file on a heap block of its own size, so that a read past it shows.
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const ControlFileParse parse = ParseControlFile(bytes);
    FUZZ_CHECK(parse.records.size() <= static_cast<size_t>(kCtrlRecordMax));
    for (const int id : parse.messages)
        FUZZ_CHECK(id == kCtrlMsgUnsupported || id == kCtrlMsgBadCommand);
    for (const CtrlFileDeviceRecord &r : parse.records) {
        FUZZ_CHECK(r.szDeviceName.size() <= kCtrlNameMax);
        for (const char c : r.szDeviceName)
            FUZZ_CHECK(c >= 0x20 && c <= 0x7E && !(c >= 'a' && c <= 'z'));
        CheckTemplate(r.PowerTemplate, &r);
        for (const CtrlKeyTemplate &t : r.aKeyTemplate)
            CheckTemplate(t, &r);
    }

    const std::string_view firstLine = std::string_view(bytes).substr(0, bytes.find('\n'));
    const TemplateParse t = ParseKeyTemplate(firstLine);
    FUZZ_CHECK(t.message == 0 || t.message == kCtrlMsgBadCommand);
    FUZZ_CHECK(t.value.bytes.size() == t.value.byCount && t.value.pRecord == nullptr);
    return 0;
}
