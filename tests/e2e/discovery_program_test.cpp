// The devicesim program's discovery responder: it answers the client's search
// inside a test's network namespace and refuses to start anywhere else.
#include "net/blocking_socket.h"
#include "net/device_discovery.h"

#include "support/devicesim_process.h"
#include "support/netns.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexlo;
using namespace vexlo::test;

namespace {

const std::vector<std::string> kDevices = {
    "--no-control",
    "--discovery", "mac=00:0e:a1:00:01:01,ip=10.254.0.41,port=8041,type=85",
    "--discovery", "mac=00:0e:a1:00:01:02,ip=10.254.0.42,port=8042,type=128",
};

} // namespace

TEST(DiscoveryProgram, RefusesOutsideATestNamespace)
{
    ASSERT_FALSE(InNamespaceChild());
    struct Case {
        const char *name;
        std::optional<std::string> outer;
    } cases[] = {{"no namespace named", std::nullopt}, {"the starting namespace", NetNamespace()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv outer("VEXLO_OUTER_NETNS", c.outer);
        DevicesimProcess sim;
        std::string error;
        EXPECT_FALSE(sim.Start(kDevices, &error));
        EXPECT_EQ(sim.Terminate(), 1); // it has already ended on its own, refusing
    }
}

TEST(DiscoveryProgram, AnswersTheSearchInsideTheNamespace)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    // The search ends at its first wait that no answer ends; a busy machine's
    // late answer still counts.
    const ScopedTiming answerWait(Timing::DiscoveryAnswerWait, 2000);
    RecordingNotifier notifier;
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(kDevices, &error)) << error;

    std::vector<SearchPacket> answers;
    CDeviceDiscovery engine(MakeUdpDiscoveryTransport());
    EXPECT_EQ(engine.Search(GetLocalIPAddress(), {}, [&](const SearchPacket &a) { answers.push_back(a); }),
              CDeviceDiscovery::SearchEnd::Finished);
    std::sort(answers.begin(), answers.end(), [](const auto &a, const auto &b) { return a.byMac < b.byMac; });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(FormatDottedText(answers[0].byIP), "10.254.0.41");
    EXPECT_EQ(answers[0].wPort, 8041);
    EXPECT_EQ(DeviceTypeText(answers[0].byType), "8CH MPEG4 DVR");
    EXPECT_EQ(FormatDottedText(answers[1].byIP), "10.254.0.42");
    EXPECT_EQ(DeviceTypeText(answers[1].byType), "4CH NETWORK MPEG2 DVR");
    EXPECT_EQ(sim.Terminate(), 0);
}
