// The discovery engine over a scripted transport (no network), the checks
// before a request, and the guard of the UDP form.
#include "net/device_discovery.h"

#include "core/text_table.h"

#include "support/fake_discovery_transport.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <stop_token>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Builds a well-formed search answer whose MAC and IP both end in lastMacByte. Each distinct byte
// therefore stands for a distinct device. The type byte can be changed so that assertions can tell
// answers apart.
SearchPacket Answer(uint8_t lastMacByte, uint8_t type = 83)
{
    SearchPacket p;
    p.strCommand = "QX_SEARCH";
    p.byCode = 1;
    p.byType = type;
    p.byMac = {0x00, 0x0e, 0xa1, 0x10, 0x20, lastMacByte};
    p.byIP = {10, 254, 0, lastMacByte};
    p.byMask = {255, 255, 255, 0};
    p.byGateway = {10, 254, 0, 1};
    p.byDns = {10, 254, 0, 2};
    p.wPort = 80;
    return p;
}

// The tests replace m_transport between blocks. Each later RunSearch then starts from an empty
// script and an empty call log.
class DiscoveryEngine : public testing::Test {
protected:
    // Runs one search through a fresh engine over the current m_transport and checks how it ended.
    // Every answer the callback receives is kept in arrival order. The default stop token never
    // asks for a stop.
    std::vector<SearchPacket> RunSearch(CDeviceDiscovery::SearchEnd expected, std::stop_token stop = {})
    {
        std::vector<SearchPacket> answers;
        CDeviceDiscovery engine(m_transport);
        // The address given here is the one that must appear in the broadcast request, and the one
        // the transport records as the local address.
        EXPECT_EQ(engine.Search("10.254.0.1", stop, [&](const SearchPacket &a) { answers.push_back(a); }), expected);
        return answers;
    }

    // Shared between the engine and the test. The test scripts the transport before a search and
    // reads its logs after the engine has been destroyed.
    std::shared_ptr<FakeDiscoveryTransport> m_transport = std::make_shared<FakeDiscoveryTransport>();
    // Collects the messages shown while the fixture lives. Tests compare Shown() to see which
    // failures reached the user.
    RecordingNotifier m_notifier;
};

} // namespace

TEST_F(DiscoveryEngine, SearchBindsBeforeItBroadcastsAndIgnoresWhatIsNotAnAnswer)
{
    using T = FakeDiscoveryTransport;
    // The script holds two valid answers with three malformed datagrams between them. The
    // malformed ones must be dropped without ending the search.
    m_transport->Push(T::Datagram(Answer(1)));
    // 75 bytes is one byte too short to be read as an answer; the 200-byte datagram below is too
    // long.
    m_transport->Push(T::Datagram(std::vector<uint8_t>(75, 0x11)));  // short
    m_transport->Push(T::Datagram(std::vector<uint8_t>{}));          // empty
    m_transport->Push(T::Datagram(std::vector<uint8_t>(200, 0x22))); // long
    m_transport->Push(T::Datagram(Answer(2, 113)));
    // then the script is empty: the next wait times out and ends the search

    const auto answers = RunSearch(CDeviceDiscovery::SearchEnd::Finished);
    // Only the two well-formed answers reach the callback, in the order they were scripted.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].byMac[5], 1);
    EXPECT_EQ(answers[1].byType, 113);

    const auto calls = m_transport->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "open");
    EXPECT_EQ(calls[1], "broadcast");
    EXPECT_EQ(calls.back(), "close");
    // Six receives: one for each of the five scripted datagrams, plus the one that finds the
    // script empty and times out.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "receive"), 6);
    // Every wait in a search gets the full answer wait, not a shrinking remainder. The request
    // test below differs here.
    for (uint32_t w : m_transport->Waits())
        EXPECT_EQ(w, Ms(Timing::DiscoveryAnswerWait));

    const auto sent = m_transport->Broadcasts();
    ASSERT_EQ(sent.size(), 1u);
    // The expected bytes come from the same encoder, fed the bind address. So exactly one search
    // request naming the local address must have been sent.
    const SearchDatagram expected = EncodeSearchPacket(MakeSearchRequest({10, 254, 0, 1}));
    EXPECT_EQ(sent[0], std::vector<uint8_t>(expected.begin(), expected.end()));
    // The first local address recorded is the one the answer socket was opened on.
    EXPECT_EQ(m_transport->LocalAddresses()[0], "10.254.0.1");
    // A search that meets no failure shows nothing to the user.
    EXPECT_TRUE(m_notifier.Shown().empty());
}

TEST_F(DiscoveryEngine, SearchEndsAtItsWindowWhileAnswersKeepComing)
{
    // With a 100 window and one answer every 5, only about 20 of the 400 queued answers can arrive
    // before the window ends. The list must therefore stop short of the entry limit.
    const ScopedTiming window(Timing::DiscoverySearchWindow, 100);
    // One answer every 5 ms for far longer than the window: without its end
    // the flood would fill the list.
    for (int i = 0; i < 400; ++i)
        m_transport->Push(FakeDiscoveryTransport::Datagram(Answer(static_cast<uint8_t>(i)), 5));
    const auto answers = RunSearch(CDeviceDiscovery::SearchEnd::Finished);
    // At least one answer must be read, so the window does not end the search before it listens.
    EXPECT_GE(answers.size(), 1u);
    EXPECT_LT(answers.size(), static_cast<size_t>(kMaxSearchEntries));
    EXPECT_EQ(m_transport->Calls().back(), "close");
}

// Each block tests one way a search can go wrong. Every block after the first runs on a new
// transport, so its call log shows only its own search.
TEST_F(DiscoveryEngine, SearchEndsAndReleasesTheSocketOnEveryFailure)
{
    using T = FakeDiscoveryTransport;
    {
        SCOPED_TRACE("receive error");
        m_transport->Push(T::Datagram(Answer(1)));
        // A wait that reports an error ends the search as Finished, not as a failure. The answer
        // queued after the error is never read, which is why the count is 1.
        m_transport->Push(T::Wait(DiscoveryWait::Error));
        m_transport->Push(T::Datagram(Answer(2)));
        EXPECT_EQ(RunSearch(CDeviceDiscovery::SearchEnd::Finished).size(), 1u);
        EXPECT_EQ(m_transport->Calls().back(), "close");
    }
    {
        SCOPED_TRACE("stop");
        auto transport = std::make_shared<FakeDiscoveryTransport>();
        m_transport = transport;
        std::stop_source stop;
        // The stop is requested before the search begins. The search must still close the socket
        // it opened and return no answers.
        stop.request_stop();
        EXPECT_TRUE(RunSearch(CDeviceDiscovery::SearchEnd::Stopped, stop.get_token()).empty());
        EXPECT_EQ(m_transport->Calls().back(), "close");
    }
    {
        SCOPED_TRACE("bind failure: nothing is sent");
        m_transport = std::make_shared<FakeDiscoveryTransport>();
        // When the answer socket cannot be opened, the call log holds "open" alone: no broadcast,
        // no receive and no close.
        m_transport->SetOpenFails(true);
        RunSearch(CDeviceDiscovery::SearchEnd::BindFailed);
        EXPECT_EQ(m_transport->Calls(), std::vector<std::string>{"open"});
    }
    {
        SCOPED_TRACE("send failure: reported, the search still listens");
        m_transport = std::make_shared<FakeDiscoveryTransport>();
        // A failed send is shown to the user with this exact text. The engine still listens and
        // returns the answer queued behind it.
        m_transport->SetBroadcastResult(BroadcastResult::SendFailed);
        m_transport->Push(T::Datagram(Answer(3)));
        EXPECT_EQ(RunSearch(CDeviceDiscovery::SearchEnd::Finished).size(), 1u);
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"SendBroadCast is wrong"});
    }
    {
        SCOPED_TRACE("socket not made: quiet");
        // Clears the message from the block before, so the check below sees only this search.
        m_notifier.Clear();
        m_transport = std::make_shared<FakeDiscoveryTransport>();
        // NotSent ends the search the same way SendFailed does. The only difference is that
        // nothing is shown.
        m_transport->SetBroadcastResult(BroadcastResult::NotSent);
        RunSearch(CDeviceDiscovery::SearchEnd::Finished);
        EXPECT_TRUE(m_notifier.Shown().empty());
    }
}

TEST_F(DiscoveryEngine, SearchListsAtMostTheEntryLimit)
{
    // The answers below carry no delay, so they all arrive at once. Only the entry limit can cut
    // the list short.
    const ScopedTiming window(Timing::DiscoverySearchWindow); // the window must not end the flood first
    for (int i = 0; i < kMaxSearchEntries + 20; ++i)
        m_transport->Push(FakeDiscoveryTransport::Datagram(Answer(static_cast<uint8_t>(i))));
    // Of kMaxSearchEntries + 20 queued answers, exactly kMaxSearchEntries reach the callback.
    EXPECT_EQ(RunSearch(CDeviceDiscovery::SearchEnd::Finished).size(), static_cast<size_t>(kMaxSearchEntries));
}

TEST_F(DiscoveryEngine, RequestTakesOnlyTheTargetsAnswer)
{
    using T = FakeDiscoveryTransport;
    DeviceNetworkSettings target;
    // The target is picked out by the MAC of Answer(7). Its IP and port differ from that device's
    // answer, so matching cannot depend on them.
    target.byMac = Answer(7).byMac;
    target.byIP = {10, 254, 0, 70};
    target.wPort = 81;
    // The request must go out byte for byte as this encoder builds it, as checked further down.
    const SearchPacket request = MakeSetAddressRequest(target, "admin", "pw");

    // The two answers get byType values 1 and 2. The engine reports the matching answer's byType
    // as byResult, so a result of 2 proves the answer from the other device (1) was skipped.
    SearchPacket other = Answer(8);  // another device (or another client's search answer)
    other.byType = 1;
    SearchPacket mine = Answer(7);
    mine.byType = 2;
    m_transport->Push(T::Datagram(other));
    m_transport->Push(T::Datagram(std::vector<uint8_t>(10, 0)));
    m_transport->Push(T::Datagram(mine));

    CDeviceDiscovery engine(m_transport);
    // 1000 is the whole time budget; the empty stop token never stops.
    const auto r = engine.SendRequest(request, "10.254.0.1", 1000, {});
    EXPECT_EQ(r.end, CDeviceDiscovery::RequestEnd::Answered);
    EXPECT_EQ(r.byResult, 2);
    const auto calls = m_transport->Calls();
    EXPECT_EQ(calls[0], "open");
    EXPECT_EQ(calls[1], "broadcast");
    EXPECT_EQ(calls.back(), "close");
    const SearchDatagram bytes = EncodeSearchPacket(request);
    EXPECT_EQ(m_transport->Broadcasts().at(0), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Each later wait gets only the time that is left.
    const auto waits = m_transport->Waits();
    // Three waits, one for each scripted datagram. The request ends at the matching answer without
    // waiting again.
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_LE(waits[0], 1000u);
    EXPECT_LE(waits[2], waits[0]);
}

// Each row builds a fresh transport and sends a reset request with a 20 budget, so the Timeout
// rows end quickly.
TEST_F(DiscoveryEngine, RequestEnds)
{
    using T = FakeDiscoveryTransport;
    using End = CDeviceDiscovery::RequestEnd;
    DeviceNetworkSettings target;
    target.byMac = Answer(7).byMac;
    const SearchPacket request = MakeResetRequest(target, "admin", "pw");
    struct Case {
        const char *name;
        std::vector<T::Step> script;
        bool openFails;
        End end;
    } cases[] = {
        {"only other devices answer", {T::Datagram(Answer(8)), T::Datagram(Answer(9))}, false, End::Timeout},
        {"no answer", {}, false, End::Timeout},
        {"receive error", {T::Wait(DiscoveryWait::Error)}, false, End::ReceiveError},
        {"stop", {T::Wait(DiscoveryWait::Stopped)}, false, End::Stopped},
        {"socket", {}, true, End::SocketFailed},
    };
    // The loop moves each script's steps into the transport, so every case is used only once.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<FakeDiscoveryTransport>();
        for (auto &s : c.script)
            transport->Push(std::move(s));
        transport->SetOpenFails(c.openFails);
        EXPECT_EQ(CDeviceDiscovery(transport).SendRequest(request, "10.254.0.1", 20, {}).end, c.end);
        // The request is broadcast exactly once whenever the socket opens, and not at all when
        // opening fails.
        EXPECT_EQ(transport->Broadcasts().size(), c.openFails ? 0u : 1u);
    }
}

TEST(DiscoveryChecks, DetailTexts)
{
    // Every field is valid. The second argument to CheckDetailTexts is the highest port the check
    // accepts.
    const DetailTexts good{"10.254.0.9", "00:0e:a1:10:20:07", "8080", "255.255.255.0", "10.254.0.1", "8.8.8.8"};
    DeviceNetworkSettings s;
    // An empty message means all fields passed and s was filled. The field checks below depend on
    // that, hence ASSERT.
    ASSERT_EQ(CheckDetailTexts(good, 9999, s), "");
    EXPECT_EQ(s.byIP, (Ipv4Bytes{10, 254, 0, 9}));
    EXPECT_EQ(s.byMac, (MacBytes{0x00, 0x0e, 0xa1, 0x10, 0x20, 0x07}));
    EXPECT_EQ(s.wPort, 8080);
    EXPECT_EQ(s.byMask, (Ipv4Bytes{255, 255, 255, 0}));
    EXPECT_EQ(s.byGateway, (Ipv4Bytes{10, 254, 0, 1}));
    EXPECT_EQ(s.byDns, (Ipv4Bytes{8, 8, 8, 8}));

    struct Case {
        const char *name;
        // Each row uses a pointer to a member to replace one field of the valid texts. The other
        // fields stay valid, so that field alone causes the failure.
        std::string DetailTexts::*field;
        const char *value;
        const char *messageStart;
    } cases[] = {
        {"address wraps", &DetailTexts::strIP, "10.0.0.300", "Server IP \"10.0.0.300\" is not a valid address"},
        {"address empty", &DetailTexts::strIP, "", "Server IP \"\" is not"},
        {"address short", &DetailTexts::strIP, "1.2", "Server IP \"1.2\""},
        {"mac", &DetailTexts::strMac, "00:0e:a1:10:20", "Mac Address"},
        {"mac not hex", &DetailTexts::strMac, "00:0e:a1:10:20:0x", "Mac Address"},
        {"port 0", &DetailTexts::strPort, "0", "Web Port \"0\""},
        {"port 10000", &DetailTexts::strPort, "10000", "Web Port \"10000\""},
        {"port sign", &DetailTexts::strPort, "+80", "Web Port"},
        {"port empty", &DetailTexts::strPort, "", "Web Port"},
        {"mask", &DetailTexts::strMask, "255.255.255", "Net Mask"},
        {"gateway", &DetailTexts::strGateway, "gateway", "Gateway"},
        {"dns", &DetailTexts::strDns, "8.8.8.256", "DNS Server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailTexts t = good;
        t.*c.field = c.value;
        DeviceNetworkSettings untouched;
        const std::string message = CheckDetailTexts(t, 9999, untouched);
        // rfind(prefix, 0) == 0 is a starts-with test. A message begins with the field's label
        // and, for these rows, the quoted bad value.
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
        // The failing check must leave the port of its output at its starting value of 0.
        EXPECT_EQ(untouched.wPort, 0);
    }
    // A device's own port may be above the edit's limit when it is sent back.
    DetailTexts high = good;
    high.strPort = "10080";
    // The same port passes when the limit passed in is 65535.
    EXPECT_EQ(CheckDetailTexts(high, 65535, s), "");
    EXPECT_EQ(s.wPort, 10080);
}

TEST(DiscoveryChecks, CredentialsAndResultTexts)
{
    EXPECT_EQ(CheckCredentials("admin", "pw"), 0);
    // 15 characters is the longest accepted length for both fields. Empty or 16 characters gets a
    // text id: one for the user name, another for the password.
    EXPECT_EQ(CheckCredentials(std::string(15, 'u'), std::string(15, 'p')), 0);
    EXPECT_EQ(CheckCredentials("", "pw"), 4080);
    EXPECT_EQ(CheckCredentials(std::string(16, 'u'), "pw"), 4080);
    EXPECT_EQ(CheckCredentials("admin", ""), 4049);
    EXPECT_EQ(CheckCredentials("admin", std::string(16, 'p')), 4049);

    struct Case {
        uint8_t result;
        int set;
        int reset;
    } cases[] = {{1, 4005, 4062}, {0, 4081, 4081}, {2, 4102, 4102}, {3, 4004, 4061}, {7, 4004, 4061}, {255, 4004, 4061}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        EXPECT_EQ(SetAddressResultTextId(c.result), c.set);
        EXPECT_EQ(ResetResultTextId(c.result), c.reset);
        // Every id returned must load a non-empty text.
        EXPECT_FALSE(LoadText(c.set).empty());
        EXPECT_FALSE(LoadText(c.reset).empty());
    }
}

TEST(DiscoveryChecks, EntriesAndThePreviousMark)
{
    // bPrevious is set when the MAC's last two bytes equal mac1 and mac2, in that order.
    struct Case {
        MacBytes mac;
        uint16_t mac1, mac2;
        bool previous;
    } cases[] = {
        {{0, 1, 2, 3, 0xff, 0xff}, 255, 255, true}, // the defaults mark a MAC ending ff:ff
        {{0, 1, 2, 3, 0x12, 0x34}, 0x12, 0x34, true},
        {{9, 9, 9, 9, 0x12, 0x34}, 0x12, 0x34, true}, // the first four bytes do not matter
        {{0, 1, 2, 3, 0x12, 0x35}, 0x12, 0x34, false},
        {{0, 1, 2, 3, 0x34, 0x12}, 0x12, 0x34, false},
        {{0, 1, 2, 3, 0x2c, 0x01}, 300, 1, false}, // a setting above 255 never matches
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FormatMacText(c.mac));
        SearchPacket a = Answer(1);
        a.byMac = c.mac;
        EXPECT_EQ(MakeSearchEntry(a, 0, c.mac1, c.mac2).bPrevious, c.previous);
    }

    SearchPacket a = Answer(0x7b, 100);
    a.wPort = 65535;
    const SearchEntry e = MakeSearchEntry(a, 3, 255, 255);
    // The entry number is copied from the second argument unchanged.
    EXPECT_EQ(e.nNumber, 3);
    EXPECT_EQ(e.strIP, "10.254.0.123");
    EXPECT_EQ(e.strMac, "00:0e:a1:10:20:7b");
    EXPECT_EQ(e.nPort, 65535u);
    EXPECT_EQ(e.byType, 50); // code 100 is recorded as a video server
    EXPECT_EQ(e.strMask, "255.255.255.0");
    EXPECT_EQ(e.strGateway, "10.254.0.1");
    EXPECT_EQ(e.strDns, "10.254.0.2");
}

// With the guard variable set, discovery is allowed only when VEXLO_OUTER_NETNS names a namespace
// other than the current one. Without the guard variable it is always allowed.
TEST(DiscoveryGuard, RefusesTheStartingNamespace)
{
    char current[128] = {};
    // readlink does not add a terminating NUL. Reading at most sizeof - 1 bytes keeps the
    // zero-filled last byte as the terminator.
    ASSERT_GT(::readlink("/proc/thread-self/ns/net", current, sizeof current - 1), 0);
    {
        SCOPED_TRACE("no guard: the client's own use");
        // std::nullopt removes the variable for the scope and puts the earlier value back when the
        // scope ends.
        ScopedEnv guard("VEXLO_DISCOVERY_GUARD", std::nullopt);
        EXPECT_TRUE(DiscoveryNetworkAllowed());
    }
    ScopedEnv guard("VEXLO_DISCOVERY_GUARD", "1");
    {
        ScopedEnv outer("VEXLO_OUTER_NETNS", std::nullopt);
        EXPECT_FALSE(DiscoveryNetworkAllowed());
    }
    {
        // "net:[1]" cannot match the link just read, so the process counts as having left its
        // starting namespace.
        ScopedEnv outer("VEXLO_OUTER_NETNS", "net:[1]");
        EXPECT_TRUE(DiscoveryNetworkAllowed());
    }
    // This process is in the namespace it started in: the UDP form opens and
    // sends nothing. (Bound to the loopback address the datagram could not
    // leave the machine even if the guard failed.)
    ScopedEnv outer("VEXLO_OUTER_NETNS", std::string(current));
    EXPECT_FALSE(DiscoveryNetworkAllowed());
    // The real UDP transport checks the guard itself. Both sending and opening refuse, and the
    // engine stops at BindFailed because it opens the socket first.
    auto transport = MakeUdpDiscoveryTransport();
    const SearchDatagram d = EncodeSearchPacket(MakeSearchRequest({127, 0, 0, 1}));
    EXPECT_EQ(transport->Broadcast(d, "127.0.0.1"), BroadcastResult::NotSent);
    EXPECT_FALSE(transport->OpenAnswerSocket({}));
    RecordingNotifier notifier;
    EXPECT_EQ(CDeviceDiscovery(std::shared_ptr<IDiscoveryTransport>(std::move(transport)))
                  .Search("127.0.0.1", {}, [](const SearchPacket &) {}),
              CDeviceDiscovery::SearchEnd::BindFailed);
}
