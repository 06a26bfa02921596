/*
 * Tests CVideoSizeMode in two layers: the free table functions that map a layout family, video
 * standard, resolution or picture width and height to a size index and a layout mode, and a
 * fixture that runs the object against a recording layout target. The fixture points the global
 * g_lpApp at its own AppState, sets product, standard and resolution there, attaches the target,
 * runs InitLayoutMode, then feeds picture sizes to Update. Each case then checks the size index,
 * the app state's previous size index and layout mode, and the exact sequence of layout callbacks.
 */
#include "core/app_state.h"
#include "liveview/video_size_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vexlo;

namespace {

constexpr const char *kProduct[] = {"K9P4", "K3T1", "K5L1", "K7Z5", "Q1Q1"}; // A, B, C, D, other

// Stores the name of each layout callback in call order, so a case can compare the whole sequence,
// including repeats and their absence.
class RecordingTarget : public IVideoLayoutTarget {
public:
    void RelayoutChannelBar() override { calls.push_back("Relayout"); }
    void ChangeItemPositionForDeviceModified() override { calls.push_back("ChangeItemPosition"); }
    void ApplyLayoutNtscVga() override { calls.push_back("NtscVga"); }
    void ApplyLayoutNtscQvga() override { calls.push_back("NtscQvga"); }
    void ApplyLayoutPalVga() override { calls.push_back("PalVga"); }
    void ApplyLayoutPalQvga() override { calls.push_back("PalQvga"); }
    std::vector<std::string> calls;
};

class VideoSizeModeTest : public ::testing::Test {
protected:
    // The global points at this fixture's AppState only while the fixture lives; clearing it in
    // the destructor keeps later tests from reaching a destroyed object.
    VideoSizeModeTest() { g_lpApp = &m_app; }
    ~VideoSizeModeTest() override { g_lpApp = nullptr; }

    // Sets the app state before InitLayoutMode runs, and attaches the target first so that any
    // callback made during init is recorded.
    void Start(const char *product, uint8_t standard, int32_t resolution)
    {
        m_app.m_strProductID = product;
        m_app.m_byVideoStandard = standard;
        m_app.m_Setting.m_iImageResolution = resolution;
        m_sizeMode.SetLayoutTarget(&m_target);
        m_sizeMode.InitLayoutMode();
    }

    AppState m_app;
    CVideoSizeMode m_sizeMode;
    RecordingTarget m_target;
};

} // namespace

TEST(VideoSizeModeTables, FirstSizeAndModeForEveryFamilyStandardAndResolution)
{
    // Per family, standard 0, 1 and 2; per standard, resolution 2, 1 and 0 as {size, mode}; -1 = nothing.
    const struct {
        LayoutFamily family;
        // Indexed [standard][r], with r = 0 meaning resolution 2; for example BD, standard 1,
        // resolution 1 gives r = 1 and expects {3, 9}.
        int expected[3][3][2];
    } cases[] = {
        {LayoutFamily::A, {{{4, 1}, {1, 1}, {0, 0}}, {{5, 3}, {3, 3}, {2, 2}}, {{-1, -1}, {-1, -1}, {-1, -1}}}},
        {LayoutFamily::BD, {{{4, 7}, {1, 7}, {0, 6}}, {{5, 9}, {3, 9}, {2, 8}}, {{-1, -1}, {-1, -1}, {-1, -1}}}},
        {LayoutFamily::C, {{{4, 13}, {1, 13}, {0, 12}}, {{4, 13}, {1, 13}, {0, 12}}, {{4, 13}, {1, 13}, {0, 12}}}},
        {LayoutFamily::Other, {{{-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}}}},
    };
    for (const auto &c : cases) {
        for (int standard = 0; standard < 3; ++standard) {
            for (int r = 0; r < 3; ++r) {
                // Maps r = 0, 1, 2 to resolutions 2, 1, 0, matching the order of the table's rows.
                const int resolution = 2 - r;
                SCOPED_TRACE("family " + std::to_string(static_cast<int>(c.family)) + " standard " +
                             std::to_string(standard) + " resolution " + std::to_string(resolution));
                const auto got = FirstSizeAndMode(c.family, static_cast<uint8_t>(standard), resolution);
                const int *want = c.expected[standard][r];
                // A negative size in the table means the function must return no value for that
                // combination.
                if (want[0] < 0) {
                    EXPECT_FALSE(got.has_value());
                } else {
                    ASSERT_TRUE(got.has_value());
                    EXPECT_EQ(got->sizeIndex, want[0]);
                    EXPECT_EQ(got->layoutMode, want[1]);
                }
            }
        }
    }
    // Any resolution other than 1 and 2 is full size.
    EXPECT_EQ(FirstSizeAndMode(LayoutFamily::BD, 1, 7), (SizeAndMode{2, 8}));
}

TEST(VideoSizeModeTables, PictureSizesAndTheModesTheyProduce)
{
    const struct {
        LayoutFamily family;
        uint16_t w, h;
        int size; // -1: not recognised
    } pictures[] = {
        {LayoutFamily::A, 640, 228, 0},  {LayoutFamily::A, 320, 228, 1},  {LayoutFamily::A, 640, 276, 2},
        {LayoutFamily::A, 640, 240, 2},  {LayoutFamily::A, 320, 276, 3},  {LayoutFamily::A, 320, 100, 3},
        {LayoutFamily::A, 160, 114, -1}, {LayoutFamily::A, 704, 240, -1},
        {LayoutFamily::BD, 704, 240, 0}, {LayoutFamily::BD, 352, 240, 1}, {LayoutFamily::BD, 704, 288, 2},
        {LayoutFamily::BD, 352, 288, 3}, {LayoutFamily::BD, 640, 228, -1}, {LayoutFamily::BD, 176, 120, -1},
        {LayoutFamily::C, 640, 480, 0},  {LayoutFamily::C, 320, 240, 1},  {LayoutFamily::C, 160, 120, 4},
        {LayoutFamily::C, 640, 240, -1}, {LayoutFamily::C, 320, 228, -1},
        {LayoutFamily::Other, 640, 228, -1},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(std::to_string(static_cast<int>(p.family)) + ": " + std::to_string(p.w) + "x" + std::to_string(p.h));
        const auto got = PictureSizeIndex(p.family, p.w, p.h);
        // An empty optional becomes -1, so it compares with the table's not-recognised marker.
        EXPECT_EQ(got.has_value() ? *got : -1, p.size);
    }

    // Modes: A 0-3, B/D 6-9, C 12-13; quarter sizes (and C's PAL sizes) keep the mode.
    const struct {
        LayoutFamily family;
        // Indexed by size 0 to 5; -1 marks a size that yields no mode for that family.
        int modes[6];
    } modes[] = {
        {LayoutFamily::A, {0, 1, 2, 3, -1, -1}},
        {LayoutFamily::BD, {6, 7, 8, 9, -1, -1}},
        {LayoutFamily::C, {12, 13, -1, -1, -1, -1}},
        {LayoutFamily::Other, {-1, -1, -1, -1, -1, -1}},
    };
    for (const auto &m : modes)
        for (uint8_t size = 0; size < 6; ++size) {
            const auto got = LayoutModeOfSize(m.family, size);
            EXPECT_EQ(got.has_value() ? *got : -1, m.modes[size]) << "size " << int(size);
        }
}

TEST_F(VideoSizeModeTest, SizeChangesReLayOutTheWindowOncePerChange)
{
    const struct {
        const char *name;
        int product; // index into kProduct
        uint8_t standard;
        int32_t resolution;
        std::vector<std::pair<uint16_t, uint16_t>> pictures;
        uint8_t size;
        uint16_t mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"A: first 640x228 after full NTSC", 0, 0, 0, {{640, 228}}, 0, 0, {}},
        {"A: 640x288", 0, 0, 0, {{640, 288}}, 2, 2, {"Relayout", "ChangeItemPosition", "PalVga"}},
        {"A: 640x288 twice lays out once", 0, 0, 0, {{640, 288}, {640, 288}}, 2, 2,
         {"Relayout", "ChangeItemPosition", "PalVga"}},
        {"B: video-loss blank 640x228 keeps the layout", 1, 0, 0, {{640, 228}}, 0, 6, {}},
        {"B: 352x288 on NTSC", 1, 0, 0, {{352, 288}}, 3, 9, {"ChangeItemPosition", "PalQvga"}},
        {"C: 160x120 after 320x240", 2, 0, 0, {{320, 240}, {160, 120}}, 4, 13,
         {"ChangeItemPosition", "NtscQvga", "ChangeItemPosition"}},
        {"D: quarter PAL starts at size 5, mode 9", 3, 1, 2, {}, 5, 9, {}},
        {"D: 704x240 after quarter PAL", 3, 1, 2, {{704, 240}}, 0, 6, {"ChangeItemPosition", "NtscVga"}},
        {"other device: nothing", 4, 0, 0, {{640, 228}, {320, 240}}, 0, 0, {}},
    };
    // m_app, m_sizeMode and m_target are shared by every case, so the size, previous size, mode
    // and recorded calls are reset before each Start.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_bySizeIndex = 0;
        m_app.m_byPrevSizeIndex = 0;
        m_app.m_wLayoutMode = 0;
        m_target.calls.clear();
        Start(kProduct[c.product], c.standard, c.resolution);
        for (const auto &[w, h] : c.pictures)
            EXPECT_EQ(m_sizeMode.Update(w, h), 1);
        EXPECT_EQ(m_sizeMode.GetSizeIndex(), c.size);
        // After Update, the previous size index matches the current one, so a following picture of
        // the same size is treated as no change.
        EXPECT_EQ(m_app.m_byPrevSizeIndex.load(), c.size);
        EXPECT_EQ(m_app.m_wLayoutMode.load(), c.mode);
        // Callbacks are compared in order: in the C case, 320x240 records ChangeItemPosition and
        // NtscQvga, and 160x120 adds only a second ChangeItemPosition.
        EXPECT_EQ(m_target.calls, c.calls);
    }
}
