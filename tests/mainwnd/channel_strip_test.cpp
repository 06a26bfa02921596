/*
 * Checks how the channel strip and the function panel are planned and drawn. Table tests call the
 * pure planners directly: strip placement, scrolling, panel rows and button faces by user class.
 * The fixture then sets the product, the multi-channel flag and the selected channel, and
 * registers 17 channel devices. Next, the ChannelBar or FunctionPanel instance is built over a
 * fake view that records created ids, placements, button states and call order. Channel commands
 * go to the simulated device, and their `/SetChannel.cgi` targets are read back from the simulator
 * log.
 */
#include "mainwnd/channel_bar.h"
#include "mainwnd/channel_strip.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "support/recording_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace vexlo;

namespace {

// ---- Paging and scrolling ----

// "x" for each visible entry in order, "<x" and ">x" for the scroll buttons.
std::string Layout(const char *product, uint8_t s, uint8_t first)
{
    // The plan holds one placement per model entry, so index j addresses both `plan` and
    // `model.entries`.
    const std::vector<StripPlacement> plan = PlanStripLayout(product, s, first);
    const ChannelStripModel &model = *StripModelOf(product);
    std::string out;
    for (size_t j = 0; j < plan.size(); ++j) {
        if (!plan[j].visible)
            continue;
        const ChannelStripEntry &e = model.entries[j];
        if (!out.empty())
            out += " ";
        // An entry is printed as a left scroll, a right scroll or a channel by testing its kind
        // bits in that order.
        if (e.kind & kStripScrollLeft)
            out += "<" + std::to_string(plan[j].rect.x);
        else if (e.kind & kStripScrollRight)
            out += ">" + std::to_string(plan[j].rect.x);
        else
            out += std::to_string(e.channel) + "@" + std::to_string(plan[j].rect.x);
        // While the string is built, every visible entry's row is also checked: channel buttons at
        // y 32, scroll buttons at y 37.
        EXPECT_EQ(plan[j].rect.y, (e.kind & kStripChannel) ? 32 : 37);
    }
    return out;
}

// K9P2 at size 0 holds channels 0 to 8 and then the right scroll at 344. From 9 it shows 9 to 16
// and only the left scroll. Channel 0 is followed by a 40-pixel step (21 to 61), while later
// channels step by 35. A requested first channel that still fits the first page, such as 5, lays
// out from 0. K9P6 starts at x 1.
TEST(ChannelStrip, PagesPerModelAndSize)
{
    struct Case {
        const char *product;
        uint8_t s; // picture-size index: 1 and 3 small
        uint8_t first;
        const char *layout;
    } cases[] = {
        {"K9P2", 0, 0, "0@21 1@61 2@96 3@131 4@166 5@201 6@236 7@271 8@306 >344"},
        {"K9P2", 2, 5, "0@21 1@61 2@96 3@131 4@166 5@201 6@236 7@271 8@306 >344"},
        {"K9P2", 0, 9, "9@21 10@56 11@91 12@126 13@161 14@196 15@231 16@266 <9"},
        {"K9P2", 1, 0, "0@21 1@61 2@96 3@131 >169"},
        {"K9P2", 3, 13, "12@21 13@56 14@91 15@126 <9 >164"},
        {"K9P2", 1, 16, "16@21 <9"},
        {"K9P4", 0, 0, "0@21 1@61 2@96 3@131 4@166 5@201 6@236 7@271 8@306"},
        {"K9P4", 0, 6, "0@21 1@61 2@96 3@131 4@166 5@201 6@236 7@271 8@306"},
        {"K9P4", 1, 4, "4@21 5@56 6@91 7@126 <9 >164"},
        {"K9P4", 1, 8, "8@21 <9"},
        {"K9P6", 0, 0, "0@1 1@41 2@76 3@111 4@146"},
        {"K9P6", 1, 4, "0@1 1@41 2@76 3@111 4@146"},
    };
    // The trace names product, size and first channel, so a failing row can be found among the
    // cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " s" + std::to_string(c.s) + " first " + std::to_string(c.first));
        EXPECT_EQ(Layout(c.product, c.s, c.first), c.layout);
    }
    // A product with no strip model yields an empty plan rather than a failure.
    EXPECT_TRUE(PlanStripLayout("K3T1", 0, 0).empty());
}

// Each optional result is the new first channel. At size 1, K9P2 pages by 4, so 12 goes left to 8
// and right to 16. At size 0 it pages by 9, and left from 12 lands on 0 rather than going
// negative. K9P4 at size 0 and K9P6 at size 0 fit entirely and never scroll.
TEST(ChannelStrip, ScrollsMoveByAPageWithinTheChannels)
{
    struct Case {
        const char *product;
        uint8_t s;
        uint8_t first;
        int left;  // -1: stays
        int right; // -1: stays
    } cases[] = {
        {"K9P2", 0, 0, -1, 9},  {"K9P2", 0, 9, 0, -1},   {"K9P2", 0, 12, 0, -1}, {"K9P2", 1, 12, 8, 16},
        {"K9P2", 1, 16, 12, -1}, {"K9P2", 3, 2, -1, 4},  {"K9P4", 0, 0, -1, -1}, {"K9P4", 1, 4, 0, 8},
        {"K9P4", 1, 8, 4, -1},  {"K9P6", 1, 0, -1, 4},   {"K9P6", 0, 0, -1, -1}, {"K3T1", 1, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " s" + std::to_string(c.s) + " first " + std::to_string(c.first));
        const auto left = StripScrollLeft(c.product, c.s, c.first);
        const auto right = StripScrollRight(c.product, c.s, c.first);
        EXPECT_EQ(left ? *left : -1, c.left);
        EXPECT_EQ(right ? *right : -1, c.right);
    }
    // These counts are one below the number of channel entries in the layouts above, because those
    // entries run from channel 0.
    EXPECT_EQ(StripChannelCount("K9P2"), 16);
    EXPECT_EQ(StripChannelCount("K9P4"), 8);
    EXPECT_EQ(StripChannelCount("K9P6"), 4);
    EXPECT_EQ(StripChannelCount("K3T1"), 0);
}

// ---- Function panel ----

TEST(FunctionPanelPlan, ButtonsByModelAndTheirPlaces)
{
    // `rows` are indices into FunctionButtonTable, in panel order. `mask` differs per model and is
    // compared as planned.
    struct Case {
        const char *product;
        bool multi;
        std::vector<uint8_t> rows;
        uint8_t mask;
    } cases[] = {
        {"K9P2", false, {0, 1, 2, 4, 5, 6}, 1}, // no colour button
        {"K9P6", true, {0, 1, 2, 3, 4, 5, 6}, 2},
        {"K3T1", false, {0, 1, 2, 3, 4, 5, 6}, 2},
        {"K5L1", false, {0, 1, 2, 3, 4, 5, 6}, 2},
        {"K7Z5", false, {0, 1, 2, 3, 4, 5, 6}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product);
        const auto plan = PlanFunctionPanel(c.product, c.multi);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->rows, c.rows);
        // `count` always equals the number of planned rows.
        EXPECT_EQ(plan->count, c.rows.size());
        EXPECT_EQ(plan->mask, c.mask);
    }
    // A product with no known model gives no plan at all.
    EXPECT_FALSE(PlanFunctionPanel("K1X1", true));
    std::vector<int> xs;
    // With first argument 0 and a count of 7, x starts at 532 and steps by 26. These are the same
    // positions the panel test expects from Move.
    for (int k = 0; k < 7; ++k)
        xs.push_back(FunctionButtonRect(0, k, 7).x);
    EXPECT_EQ(xs, (std::vector<int>{532, 558, 584, 610, 636, 662, 688}));
    EXPECT_EQ(FunctionButtonRect(3, 5, 6).x, 336);
    EXPECT_EQ(FunctionButtonRect(1, 0, 6).y, 35);
}

TEST(FunctionPanelPlan, FacesByRights)
{
    // A guest may only connect; the rest shows the "_n" faces, disabled.
    for (int row = 0; row < kFunctionRowCount; ++row) {
        SCOPED_TRACE(row);
        // User class 2 enables only row 0. Class 0 enables every row.
        const FunctionFaces guest = FunctionFacesFor(FunctionButtonTable[row], 2);
        EXPECT_EQ(guest.enabled, row == 0);
        if (row != 0) {
            EXPECT_NE(std::string(guest.names[0]).find("_n.bmp"), std::string::npos);
        }
        EXPECT_TRUE(FunctionFacesFor(FunctionButtonTable[row], 0).enabled);
    }
    // Class and row also decide how many face states a button has (2 or 3) and whether it uses the
    // three-image form.
    EXPECT_EQ(FunctionFacesFor(FunctionButtonTable[0], 0).states, 2);
    EXPECT_EQ(FunctionFacesFor(FunctionButtonTable[2], 1).states, 3);
    EXPECT_TRUE(FunctionFacesFor(FunctionButtonTable[4], 3).threeImage);
    EXPECT_FALSE(FunctionFacesFor(FunctionButtonTable[6], 3).enabled); // setup: supervisor only
    const std::vector<uint8_t> rows = {0, 1, 2, 4, 5, 6};
    // The result is a position in `rows`, not a row number. Bit 5 of 0x20 names row 5, which sits
    // at position 4. In 0x21, row 0 is found first. Bit 3 names row 3, absent from this list, so
    // there is nothing.
    EXPECT_EQ(FunctionButtonForMask(rows, 0x21), 0);
    EXPECT_EQ(FunctionButtonForMask(rows, 0x20), 4);
    EXPECT_EQ(FunctionButtonForMask(rows, 0x08), std::nullopt);
}

// ---- The strip and the panel over a recording view ----

struct FakeStripView final : IChannelStripView {
    // Only the control id and the initial visibility are recorded, in creation order, so `ids[k]`
    // matches the k-th created entry.
    void CreateButton(int j, const ChannelStripEntry &entry, const StripRect &, bool visible) override
    {
        ids.push_back(entry.controlId);
        created.push_back(visible);
        (void)j;
    }
    void Place(const std::vector<StripPlacement> &plan) override { placed = plan; }
    void ShowAll(bool show) override { calls.push_back(show ? "show" : "hide"); }
    // The state list grows on demand, and -1 marks buttons whose state was never set, so tests can
    // index it by button position.
    void SetButtonState(int j, int state) override
    {
        if (states.size() <= static_cast<size_t>(j))
            states.resize(j + 1, -1);
        states[j] = state;
        calls.push_back("state");
    }
    void FollowStream(uint8_t channel) override { calls.push_back("follow " + std::to_string(channel)); }

    std::vector<uint16_t> ids;
    std::vector<bool> created;
    std::vector<StripPlacement> placed;
    std::vector<int> states;
    std::vector<std::string> calls;
};

// TearDown detaches the channel bar before the fixture ends, since the fake view it was built over
// is a fixture member.
class ChannelBarTest : public test::SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // The session id appears as the `Cookie` parameter in every SetChannel target checked
        // below.
        g_szSessionID.Set("s42");
    }
    void TearDown() override
    {
        ChannelBar().Detach();
        SimFixture::TearDown();
    }
    // Devices 0 to 16 are registered afresh on each login, matching K9P2's strip channels 0 to 16.
    void Login(const char *product, uint8_t multi, uint8_t selected)
    {
        m_app->m_strProductID = product;
        m_app->m_bMultiChannel = multi;
        m_app->m_Setting.m_bySelectedChannel = selected;
        m_app->C_ControlD.Reset();
        for (int i = 0; i < 17; ++i)
            m_app->C_ControlD.AddDevice(0, static_cast<uint8_t>(i), 18, ADF_CHANNEL_DEVICE);
    }
    // Only SetChannel requests are kept, in the order the simulator logged them.
    std::vector<std::string> SetChannelTargets()
    {
        std::vector<std::string> targets;
        for (const auto &e : m_sim.Log().Entries())
            if (e.path == "/SetChannel.cgi")
                targets.push_back(e.target);
        return targets;
    }

    FakeStripView m_view;
    test::RecordingNotifier m_notifier;
};

TEST_F(ChannelBarTest, BuildClampsTheChannelAndFacesTheSelectedEntry)
{
    // Selected channel 17 is outside K9P2's strip, so Build resets it to 0. There are 19 buttons:
    // channels 0 to 16 as ids 8410 to 8426, then the left (8427) and right (8428) scrolls. State 0
    // marks the current entry and 1 marks the others. At the default size, entry 8 is the last
    // visible one.
    Login("K9P2", 1, 17);
    ChannelBar().Build(&m_view);
    EXPECT_EQ(m_app->m_Setting.m_bySelectedChannel, 0);
    ASSERT_EQ(m_view.ids.size(), 19u);
    EXPECT_EQ(m_view.ids.front(), 8410);
    EXPECT_EQ(m_view.ids.back(), 8428);
    EXPECT_EQ(m_view.states[0], 0);
    EXPECT_EQ(m_view.states[1], 1);
    EXPECT_EQ(m_view.states[18], 1);
    EXPECT_TRUE(m_view.placed[8].visible);
    EXPECT_FALSE(m_view.placed[9].visible);

    // The video server: two visible buttons, "Selected Channel" 1 or 2.
    FakeStripView server;
    // On K3T1, selected 5 becomes 1, and only the ids for channels 1 and 2 are created, both
    // visible from the start.
    Login("K3T1", 0, 5);
    ChannelBar().Build(&server);
    EXPECT_EQ(m_app->m_Setting.m_bySelectedChannel, 1);
    EXPECT_EQ(server.ids, (std::vector<uint16_t>{8411, 8412}));
    EXPECT_EQ(server.created, (std::vector<bool>{true, true}));
    EXPECT_EQ(server.states, (std::vector<int>{0, 1}));

    // A single-channel DVR and the other families get no strip.
    FakeStripView none;
    // A K9P2 without the multi-channel flag leaves the bar disabled and creates nothing.
    Login("K9P2", 0, 3);
    ChannelBar().Build(&none);
    EXPECT_FALSE(ChannelBar().IsEnabled());
    EXPECT_TRUE(none.ids.empty());
}

TEST_F(ChannelBarTest, ClickOnAChannelAsksTheDeviceAndThePictureFollows)
{
    Login("K9P2", 1, 0);
    ChannelBar().Build(&m_view);
    int refreshes = 0;
    // The control id minus 8410 is the channel: 8415 sends CH=5. The callback runs once after the
    // command.
    ChannelBar().OnChannelCommand(8415, [&] { return ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(SetChannelTargets(), std::vector<std::string>{"/SetChannel.cgi?Cookie=s42&CH=5"});
    EXPECT_EQ(m_sim.GetDevice().Stream().GetSettings().channel, 5);
    // The strip's channel follows the stream, not the command.
    EXPECT_EQ(ChannelBar().CurrentChannel(), 0);
    m_view.calls.clear();
    // Syncing moves the current state from entry 0 to entry 5, sets the device controller's
    // current index, and ends with FollowStream.
    ChannelBar().SyncFromStream(5);
    EXPECT_EQ(ChannelBar().CurrentChannel(), 5);
    EXPECT_EQ(m_view.states[5], 0);
    EXPECT_EQ(m_view.states[0], 1);
    EXPECT_EQ(m_app->C_ControlD.Current(), 5);
    EXPECT_EQ(m_view.calls.back(), "follow 5");
    // An unchanged channel costs nothing.
    m_view.calls.clear();
    ChannelBar().SyncFromStream(5);
    EXPECT_TRUE(m_view.calls.empty());
    // Asking for the current channel sends nothing.
    EXPECT_EQ(ChannelBar().SelectChannel(5), 1);
    EXPECT_EQ(SetChannelTargets().size(), 1u);
    EXPECT_TRUE(m_notifier.Shown().empty());
}

TEST_F(ChannelBarTest, VideoServerFollowsItsTwoChannels)
{
    Login("K3T1", 0, 1);
    ChannelBar().Build(&m_view);
    // An empty callback is accepted. 8412 - 8410 gives CH=2.
    ChannelBar().OnChannelCommand(8412, {});
    EXPECT_EQ(SetChannelTargets(), std::vector<std::string>{"/SetChannel.cgi?Cookie=s42&CH=2"});
    ChannelBar().SyncFromStream(2);
    // Here stream channel 2 marks the second created button and device 1, one below the channel.
    EXPECT_EQ(m_view.states, (std::vector<int>{1, 0}));
    EXPECT_EQ(m_app->C_ControlD.Current(), 1);
}

TEST_F(ChannelBarTest, ScrollsReachTheView)
{
    Login("K9P2", 1, 0);
    m_app->m_bySizeIndex = 0;
    ChannelBar().Build(&m_view);
    // One page right at size 0 moves the first channel from 0 to 9, which hides entry 0 and shows
    // entry 16.
    ChannelBar().ScrollRight();
    EXPECT_EQ(ChannelBar().FirstVisible(), 9);
    EXPECT_TRUE(m_view.placed[16].visible);
    EXPECT_FALSE(m_view.placed[0].visible);
    // 8427 is the left scroll entry, so the click pages back to the start.
    ChannelBar().OnChannelCommand(8427, {});
    EXPECT_EQ(ChannelBar().FirstVisible(), 0);
    ChannelBar().Show(1);
    EXPECT_EQ(m_view.calls.back(), "hide");
}

// The alarm's channel switch runs on the receive thread: it sends from there
// and its failure goes to the notifier, which never waits for the UI.
TEST_F(ChannelBarTest, FailedSwitchFromAWorkerShowsItsMessage)
{
    Login("K9P4", 1, 0);
    ChannelBar().Build(&m_view);
    // The simulator answers SetChannel with status 500 from here on.
    Fault("/SetChannel.cgi", "status=500");
    int result = -1;
    // The call runs on its own thread, and joining it before the checks makes `result` safe to
    // read.
    std::thread worker([&] { result = ChannelBar().SelectChannel(3); });
    worker.join();
    // Failure returns 0, reports through the notifier and leaves the strip's channel at 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    EXPECT_EQ(ChannelBar().CurrentChannel(), 0);
}

// Ids and tooltips are recorded at creation, the enabled flag when faces load, the x position on
// Place, and state changes as index/state pairs.
struct FakePanelView final : IFunctionPanelView {
    void CreateButton(int, const FunctionButtonRow &row, const StripRect &, const std::string &toolTip) override
    {
        ids.push_back(row.controlId);
        tips.push_back(toolTip);
    }
    void LoadFaces(int, const FunctionFaces &faces) override { enabled.push_back(faces.enabled); }
    void Place(int, const StripRect &rect) override { xs.push_back(rect.x); }
    void ShowAll(bool) override {}
    void SetButtonState(int i, int state) override { states.emplace_back(i, state); }

    std::vector<uint16_t> ids;
    std::vector<std::string> tips;
    std::vector<bool> enabled;
    std::vector<int> xs;
    std::vector<std::pair<int, int>> states;
};

TEST_F(ChannelBarTest, FunctionPanelForAGuestOnAVideoServer)
{
    Login("K3T1", 0, 1);
    // User class 2 is the class that FacesByRights shows enabling only the connect row.
    m_app->m_byUserClass = 2;
    m_app->m_wLayoutMode = 0;
    FakePanelView view;
    // Build returns 1 when the product has a known model.
    ASSERT_EQ(FunctionPanel().Build("K3T1", &view), 1);
    FunctionPanel().LoadBitmaps();
    FunctionPanel().Move();
    // Mask 0x21 reaches only button 0, the position FunctionButtonForMask gives for this mask.
    FunctionPanel().SetButtonStateByMask(0x21, 1);
    EXPECT_EQ(view.ids, (std::vector<uint16_t>{1002, 1007, 1008, 999, 1004, 1005, 1006}));
    EXPECT_EQ(view.tips[5], "RECORD");
    EXPECT_EQ(view.tips[0], "CONNECT/DISCONNECT");
    EXPECT_EQ(view.enabled, (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(view.xs, (std::vector<int>{532, 558, 584, 610, 636, 662, 688}));
    EXPECT_EQ(view.states, (std::vector<std::pair<int, int>>{{0, 1}}));
    // A product of no known model keeps the panel as it was.
    FakePanelView other;
    // A Build that fails with 0 leaves the earlier seven buttons counted. The panel is detached at
    // the end because `view` is local.
    EXPECT_EQ(FunctionPanel().Build("K1X1", &other), 0);
    EXPECT_EQ(FunctionPanel().Count(), 7);
    FunctionPanel().Detach();
}

} // namespace
