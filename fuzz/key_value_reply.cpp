// Fuzz target: the KEY=value; reply form of the device's text replies, and the
// readers of the login and device-info replies built on it, with what they
// store in the state object and the attached-device list.
#include "fuzz_check.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "net/login_exchange.h"

#include <map>
#include <string>
#include <string_view>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text on a heap block of its own size, so that a read past it shows.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const KeyValueReply reply(text);

    std::string rebuilt;
    std::map<std::string, std::string> first; // each key's first value
    for (const auto &[key, value] : reply.Items()) {
        FUZZ_CHECK(!key.empty());
        FUZZ_CHECK(key.find_first_of(";=") == std::string::npos);
        FUZZ_CHECK(value.find(';') == std::string::npos);
        FUZZ_CHECK(key.front() != ' ' && key.front() != '\t' && key.front() != '\r' && key.front() != '\n');
        // The first item with a key wins, with or without its "=".
        const std::optional<std::string> found = reply.Find(key);
        FUZZ_CHECK(found.has_value());
        FUZZ_CHECK(reply.Find(key + "=") == found);
        first.try_emplace(key, value);
        FUZZ_CHECK(*found == first.at(key));
        reply.GetInt(key);
        rebuilt += key + "=" + value + ";";
    }
    // The items written back in the same form read the same.
    const KeyValueReply again(rebuilt);
    FUZZ_CHECK(again.Items() == reply.Items());

    static AppState app;
    const LoginReplyValues login = ParseLoginReply(text);
    FUZZ_CHECK(!login.sessionId || login.sessionId->size() <= kSessionIdMaxLength);
    FUZZ_CHECK(!login.macText || login.macText->size() <= app.m_szMacAddress.size());
    StoreLoginReply(app, login);
    if (login.macText)
        LastMacMark(*login.macText);

    const DeviceInfoValues info = ParseDeviceInfo(text);
    FUZZ_CHECK(info.masters.size() <= kAttachedDeviceMax && info.slaves.size() <= kAttachedDeviceMax);
    StoreDeviceInfo(app, info, DeviceInfoUse::ReLogin);
    app.C_ControlD.Reset();
    FillAttachedDevices(app.C_ControlD, info, info.retr.has_value(), size % 2 == 1);
    return 0;
}
