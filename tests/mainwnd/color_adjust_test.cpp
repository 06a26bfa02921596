/*
 * Checks the colour adjustment rules and the colour pop-up built on them. Window-free tests cover
 * the bit-7 conversion, reply parsing, which values are shown and sent for each device kind,
 * slider and text input, and request building. The fixture then programs the simulator's picture
 * colour and runs the colour command. A scripted modal runner plays a lambda against the dialog,
 * so each test reads the fields, acts, and checks the last logged target. One such target is the
 * `/SetColor.cgi` request that Apply sends with cookie, contrast, brightness and hue in that
 * order.
 */
#include "mainwnd/color_adjust.h"
#include "mainwnd/color_adjust_dialog.h"

#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/temp_dir.h"
#include "ui/vtx_button.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace vexlo;
using Dlg = CColorAdjustDialog;

namespace {

// ---- Conversions and rules without a window ----

TEST(ColorRules, ConversionInvertsTheTopBitOfTheClampedValue)
{
    // The input is clamped to 0..255 and then bit 7 is flipped. So 200 gives 72, -5 clamps to 0
    // and gives 128, and 9999 clamps to 255 and gives 127.
    const struct {
        int in, out;
    } cases[] = {{0, 128}, {1, 129}, {127, 255}, {128, 0}, {200, 72}, {255, 127}, {-5, 128}, {256, 127}, {9999, 127}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ConvertColorValue(c.in), c.out);
        // Inside 0..255 the conversion undoes itself, which is what lets shown values go back as
        // device values.
        if (c.in >= 0 && c.in <= 255) {
            EXPECT_EQ(ConvertColorValue(ConvertColorValue(c.in)), c.in);
        }
    }
}

TEST(ColorRules, ReplyGivesEachValueAndItsDefaultWhenMissing)
{
    // The empty reply shows the defaults: brightness 0, contrast 128, hue 0. Parsed values are not
    // clamped, as 300 and -3 pass through.
    const struct {
        const char *reply;
        ColorValues values; // brightness, contrast, hue
    } cases[] = {
        {"BRI=0;CON=64;HUE=200;", {0, 64, 200}},
        {"HUE=7;BRI=300;", {300, 128, 7}}, // no CON: 128; the pop-up clamps what it shows
        {"", {0, 128, 0}},
        {"XBRI=9;CON=-3;", {0, -3, 0}}, // keys are whole
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ParseColorReply(c.reply), c.values);
    }
}

// Families B and C are converted whatever the multi-channel flag. D is converted when the flag is
// set. Family A depends on the flag, and an unknown family is Other.
TEST(ColorRules, ShownAndSentValuesFollowTheDeviceKind)
{
    using K = ColorDeviceKind;
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::B, false), K::Converted);
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::C, false), K::Converted);
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::D, true), K::Converted);
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::A, true), K::MultiChannel);
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::A, false), K::Other);
    EXPECT_EQ(ColorDeviceKindOf(ModelFamily::None, true), K::Other);

    // For the converted kind, only brightness and hue are flipped while contrast is shown as is.
    // So {0, 64, 200} shows 128/64/72. Out-of-range values clamp first: 300 shows 127 and goes
    // back as 255, and -1 shows 128 and goes back as 0.
    const struct {
        const char *name;
        K kind;
        ColorValues device, shown, sentUnchanged;
    } cases[] = {
        {"converted", K::Converted, {0, 64, 200}, {128, 64, 72}, {0, 64, 200}},
        {"converted, out of range", K::Converted, {300, 999, -1}, {127, 255, 128}, {255, 255, 0}},
        {"multi-channel", K::MultiChannel, {77, 10, 5}, {77, 10, 5}, {77, 10, 5}},
        // Brightness is not shown and goes back as received; the hue shown as 0
        // goes back converted.
        {"other", K::Other, {77, 10, 5}, {0, 10, 0}, {77, 10, 128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ColorValues shown = ShownColorValues(c.kind, c.device);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(AppliedDeviceValues(c.kind, shown, c.device), c.sentUnchanged);
    }
    // Defaults exist only for converted and multi-channel devices. Other has none, so Default
    // leaves that pop-up unchanged.
    EXPECT_EQ(DefaultColorValues(K::Converted), (ColorValues{175, 150, 130}));
    EXPECT_EQ(DefaultColorValues(K::MultiChannel), (ColorValues{128, 128, 128}));
    EXPECT_FALSE(DefaultColorValues(K::Other));
}

// Line and Thumb take the position as is, and ToTop gives 0. A page step moves by 10 and stays in
// range: 90 gives 80, 5 gives 0, 250 gives 255. EndScroll gives no value.
TEST(ColorRules, SliderMovesAndTypedTextBecomeValuesInRange)
{
    const struct {
        ColorScroll scroll;
        int position;
        std::optional<int> value;
    } scrolls[] = {
        {ColorScroll::Line, 37, 37},       {ColorScroll::Thumb, 255, 255},   {ColorScroll::ToTop, 0, 0},
        {ColorScroll::PageLeft, 90, 80},   {ColorScroll::PageLeft, 5, 0},    {ColorScroll::PageRight, 250, 255},
        {ColorScroll::PageRight, 110, 120}, {ColorScroll::EndScroll, 40, std::nullopt},
    };
    for (const auto &c : scrolls) {
        SCOPED_TRACE(static_cast<int>(c.scroll));
        EXPECT_EQ(ColorScrollValue(c.scroll, c.position), c.value);
    }
    // Only digits are kept and the result is capped at 255. So "1a2" gives 12, "-7" gives 7, text
    // with no digits gives 0, and a digit string too long for an int still gives 255.
    const struct {
        const char *text;
        int value;
    } fields[] = {{"300", 255}, {"1a2", 12}, {"", 0}, {"abc", 0}, {"0255", 255}, {"256", 255},
                  {"99999999999999999999999", 255}, {"-7", 7}};
    for (const auto &c : fields) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorFieldValue(c.text), c.value);
    }
}

TEST(ColorRules, RequestsCarryTheCookieFirstThenContrastBrightnessHue)
{
    // With an empty session id, the cookie parameter is dropped entirely.
    EXPECT_STREQ(BuildSetColorRequest("S9", {0, 64, 200}).GetRequestBuffer(),
                 "/SetColor.cgi?Cookie=S9&CON=64&BRI=0&HUE=200");
    EXPECT_STREQ(BuildSetColorRequest("", {47, 150, 2}).GetRequestBuffer(), "/SetColor.cgi?CON=150&BRI=47&HUE=2");
    EXPECT_STREQ(BuildGetColorRequest("S9").GetRequestBuffer(), "/GetColor.cgi?Cookie=S9");
    // A session id that cannot stand in a request line is never sent.
    EXPECT_FALSE(BuildSetColorRequest("a&b", {1, 2, 3}).IsValid());
}

// ---- The pop-up against the simulator ----

class ColorPopup : public test::SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        g_szSessionID.Set("S1");
        // The command refuses to open the pop-up unless this flag is set.
        m_app->m_bStreamRunning = 1;
    }

    void Device(const char *productId, uint8_t multiChannel, const std::string &colorWords)
    {
        m_app->m_strProductID = productId;
        m_app->m_bMultiChannel = multiChannel;
        // The simulator's control channel sets the device colour words and must answer OK.
        ASSERT_EQ(m_sim.Control("picture color " + colorWords), "OK");
    }

    // Runs the colour command with `script` played against the pop-up.
    void Run(const std::function<void(Dlg &)> &script)
    {
        // The runner counts how many times a modal was shown. That count is kept so tests can
        // check the pop-up appeared exactly once.
        test::ScriptedModalRunner runner([&](QDialog &d) { script(static_cast<Dlg &>(d)); });
        RunColorCommand(nullptr, runner);
        m_iRuns = runner.Runs();
    }

    // The three edit fields are joined as brightness/contrast/hue with "/", the same form the
    // slider string uses, so the two can be compared.
    static std::string Shown(const Dlg &d)
    {
        std::string s;
        for (int id : {Dlg::IDC_BRIGHTNESS_EDIT, Dlg::IDC_CONTRAST_EDIT, Dlg::IDC_HUE_EDIT})
            s += (s.empty() ? "" : "/") + d.Field(id)->text().toStdString();
        return s;
    }
    static std::string Sliders(const Dlg &d)
    {
        std::string s;
        for (int id : {Dlg::IDC_BRIGHTNESS_SLIDER, Dlg::IDC_CONTRAST_SLIDER, Dlg::IDC_HUE_SLIDER})
            s += (s.empty() ? "" : "/") + std::to_string(d.Slider(id)->value());
        return s;
    }
    static void Type(QLineEdit *field, const char *text)
    {
        // All text is selected first, so the typed keys replace the field's contents instead of
        // appending to them.
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }

    std::string LastTarget()
    {
        const auto entries = m_sim.Log().Entries();
        // An empty log gives an empty target, not an error.
        return entries.empty() ? std::string() : entries.back().target;
    }

    test::RecordingNotifier m_notifier;
    int m_iRuns = 0;
};

// Product ids are K3T1 for family B, K5L1 for C, K7Z3 for D, and K9P2 or K9P6 for A. Sent values
// are the shown ones converted back: typed 300 shows 255 and goes as BRI=127. Typed "1a2" shows 12
// and goes as 140. The Default shown 175/150/130 goes as BRI=47 and HUE=2. A hue paged left from 5
// stops at 0 and goes as 128. A drag to 200 goes as 72.
TEST_F(ColorPopup, ShowsTheDeviceValuesAndAppliesTheExactRequest)
{
    enum class Act { None, Default, TypeBrightness, PageRightContrast, PageLeftHue, DragBrightness };
    const struct {
        const char *name;
        const char *product;
        uint8_t multi;
        const char *device;
        const char *shown;
        Act act;
        const char *argument;
        const char *after; // shown after the action
        const char *target;
    } cases[] = {
        {"family B unchanged", "K3T1", 1, "bri=0 con=64 hue=200", "128/64/72", Act::None, "", "128/64/72",
         "/SetColor.cgi?Cookie=S1&CON=64&BRI=0&HUE=200"},
        {"family C default", "K5L1", 0, "bri=128 con=96 hue=128", "0/96/0", Act::Default, "", "175/150/130",
         "/SetColor.cgi?Cookie=S1&CON=150&BRI=47&HUE=2"},
        {"family D out of range", "K7Z3", 0, "bri=300 con=999 hue=-1", "127/255/128", Act::None, "",
         "127/255/128", "/SetColor.cgi?Cookie=S1&CON=255&BRI=255&HUE=0"},
        {"multi-channel A default", "K9P2", 1, "bri=77 con=10 hue=5", "77/10/5", Act::Default, "",
         "128/128/128", "/SetColor.cgi?Cookie=S1&CON=128&BRI=128&HUE=128"},
        // Brightness goes back as received, the unedited hue as 128; Default does nothing.
        {"single-channel A", "K9P6", 0, "bri=77 con=10 hue=5", "0/10/0", Act::Default, "", "0/10/0",
         "/SetColor.cgi?Cookie=S1&CON=10&BRI=77&HUE=128"},
        {"typed above 255", "K3T1", 1, "bri=0 con=64 hue=200", "128/64/72", Act::TypeBrightness, "300",
         "255/64/72", "/SetColor.cgi?Cookie=S1&CON=64&BRI=127&HUE=200"},
        {"typed letters", "K3T1", 1, "bri=0 con=64 hue=200", "128/64/72", Act::TypeBrightness, "1a2",
         "12/64/72", "/SetColor.cgi?Cookie=S1&CON=64&BRI=140&HUE=200"},
        // The slider has taken its own page step before the handler adds another.
        {"page right", "K5L1", 0, "bri=128 con=100 hue=128", "0/100/0", Act::PageRightContrast, "",
         "0/120/0", "/SetColor.cgi?Cookie=S1&CON=120&BRI=128&HUE=128"},
        {"page left at the start", "K5L1", 0, "bri=128 con=96 hue=133", "0/96/5", Act::PageLeftHue, "",
         "0/96/0", "/SetColor.cgi?Cookie=S1&CON=96&BRI=128&HUE=128"},
        {"thumb drag", "K5L1", 0, "bri=133 con=96 hue=128", "5/96/0", Act::DragBrightness, "", "200/96/0",
         "/SetColor.cgi?Cookie=S1&CON=96&BRI=72&HUE=128"},
    };
    // Every case runs against the same simulator, so the raw request checked after the loop is the
    // last case's, the thumb drag.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Device(c.product, c.multi, c.device);
        std::string shown, after, sliders;
        Run([&](Dlg &d) {
            shown = Shown(d);
            switch (c.act) {
            case Act::None: break;
            case Act::Default: d.Button(Dlg::IDC_DEFAULT)->click(); break;
            case Act::TypeBrightness: Type(d.Field(Dlg::IDC_BRIGHTNESS_EDIT), c.argument); break;
            case Act::PageRightContrast:
                d.Slider(Dlg::IDC_CONTRAST_SLIDER)->triggerAction(QAbstractSlider::SliderPageStepAdd);
                break;
            case Act::PageLeftHue:
                d.Slider(Dlg::IDC_HUE_SLIDER)->triggerAction(QAbstractSlider::SliderPageStepSub);
                break;
            case Act::DragBrightness:
                d.Slider(Dlg::IDC_BRIGHTNESS_SLIDER)->setSliderPosition(200);
                break;
            }
            after = Shown(d);
            sliders = Sliders(d);
            d.Button(Dlg::IDC_APPLY)->click();
            EXPECT_TRUE(d.isVisible()) << "Apply leaves the pop-up open";
        });
        EXPECT_EQ(m_iRuns, 1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(after, c.after);
        // The sliders must show the same numbers as the fields after each action.
        EXPECT_EQ(sliders, c.after);
        EXPECT_EQ(LastTarget(), c.target);
        EXPECT_TRUE(m_notifier.Shown().empty());
    }
    // Only the request line is compared, cut at the first CRLF.
    EXPECT_EQ(LastRequest().substr(0, LastRequest().find("\r\n")),
              "GET /SetColor.cgi?Cookie=S1&CON=96&BRI=72&HUE=128 HTTP/1.1");
}

TEST_F(ColorPopup, AppliedValuesComeBackInTheNextRead)
{
    Device("K3T1", 1, "bri=0 con=64 hue=200");
    Run([&](Dlg &d) {
        // Contrast is not converted, so 33 is sent as typed. The hue slider at its maximum, 255,
        // becomes device hue 127.
        Type(d.Field(Dlg::IDC_CONTRAST_EDIT), "33");
        d.Slider(Dlg::IDC_HUE_SLIDER)->triggerAction(QAbstractSlider::SliderToMaximum);
        d.Button(Dlg::IDC_APPLY)->click();
        EXPECT_EQ(d.m_iDeviceContrast, 33);
        EXPECT_EQ(d.m_iDeviceHue, 127);
    });
    EXPECT_EQ(m_sim.Control("picture color"), "BRI=0;CON=33;HUE=127;");
    std::string shown;
    Run([&](Dlg &d) { shown = Shown(d); });
    // The next read converts device hue 127 back to 255 and brightness 0 to 128.
    EXPECT_EQ(shown, "128/33/255");
}

TEST_F(ColorPopup, OkCloseBoxAndEscapeCloseWithoutSending)
{
    Device("K5L1", 0, "bri=1 con=2 hue=3");
    // Each way of closing leaves only the GetColor read in the log.
    for (const char *how : {"OK", "close box", "Escape"}) {
        SCOPED_TRACE(how);
        const size_t before = RequestCount();
        bool closed = false;
        Run([&](Dlg &d) {
            Type(d.Field(Dlg::IDC_HUE_EDIT), "99");
            if (std::string(how) == "OK")
                d.Button(Dlg::IDC_OK)->click();
            else if (std::string(how) == "close box")
                d.Button(Dlg::IDC_CLOSE)->click();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
            closed = !d.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(RequestCount(), before + 1) << "only the read";
        EXPECT_EQ(LastTarget(), "/GetColor.cgi?Cookie=S1");
    }
    // Enter is the dialog's IDOK: Apply.
    Run([&](Dlg &d) { QTest::keyClick(d.Field(Dlg::IDC_HUE_EDIT), Qt::Key_Return); });
    EXPECT_EQ(LastTarget(), "/SetColor.cgi?Cookie=S1&CON=2&BRI=1&HUE=3");
}

TEST_F(ColorPopup, RefusalsAndFailuresShowTheirTexts)
{
    Device("K5L1", 0, "bri=1 con=2 hue=3");

    // Without a running stream there is no pop-up, no request, and one message.
    m_app->m_bStreamRunning = 0;
    Run([](Dlg &) { ADD_FAILURE() << "no pop-up without a stream"; });
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"You should connect the video server first"});
    EXPECT_EQ(RequestCount(), 0u);
    m_app->m_bStreamRunning = 1;
    m_notifier.Clear();

    // A failed read shows the timeout text and never opens the pop-up.
    Fault("/GetColor.cgi", "status=500");
    Run([](Dlg &) { ADD_FAILURE() << "no pop-up when the read fails"; });
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    m_sim.Faults().ClearAll();
    m_notifier.Clear();

    // Apply fails: the text, the pop-up stays open with its values.
    Run([&](Dlg &d) {
        Type(d.Field(Dlg::IDC_BRIGHTNESS_EDIT), "200");
        // Stopping the simulator makes the Apply fail. Hue 3 is still shown as 131 and the typed
        // brightness stays at 200.
        m_sim.Stop();
        d.Button(Dlg::IDC_APPLY)->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Shown(d), "200/2/131");
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    });
}

TEST_F(ColorPopup, WithoutSessionIdNoCookieIsSent)
{
    Device("K3T1", 1, "bri=0 con=64 hue=200");
    // With the session id cleared, both the read and the write go out without a cookie.
    g_szSessionID.Clear();
    std::string read;
    Run([&](Dlg &d) {
        read = LastTarget();
        d.Button(Dlg::IDC_APPLY)->click();
    });
    EXPECT_EQ(read, "/GetColor.cgi");
    EXPECT_EQ(LastTarget(), "/SetColor.cgi?CON=64&BRI=0&HUE=200");
}

TEST_F(ColorPopup, MissingPicturesLeaveAWholePopup)
{
    test::TempDir empty;
    // The program folder points at an empty directory, so no pictures can load, yet values, slider
    // range, page step, layout and tooltips are all still set.
    test::ScopedEnv folder("VEXLO_PROGRAM_FOLDER", empty.Path() + "/");
    Device("K3T1", 1, "bri=0 con=64 hue=200");
    Run([&](Dlg &d) {
        EXPECT_EQ(Shown(d), "128/64/72");
        EXPECT_EQ(d.Slider(Dlg::IDC_HUE_SLIDER)->maximum(), 255);
        EXPECT_EQ(d.Slider(Dlg::IDC_HUE_SLIDER)->pageStep(), 10);
        EXPECT_EQ(d.Button(Dlg::IDC_APPLY)->geometry(), QRect(125, 160, 88, 25));
        EXPECT_EQ(d.Button(Dlg::IDC_BRIGHTNESS_ICON)->toolTip(), QStringLiteral("Brightness"));
        d.grab(); // paints without the pictures
        d.Button(Dlg::IDC_APPLY)->click();
    });
    EXPECT_EQ(LastTarget(), "/SetColor.cgi?Cookie=S1&CON=64&BRI=0&HUE=200");
}

// The skinned pop-up is 304 by 196 pixels with fixed control rectangles. The grabbed body pixel is
// grey, and the window mask cuts the top-left corner but keeps the centre.
TEST_F(ColorPopup, SkinnedLayout)
{
    Device("K3T1", 1, "bri=0 con=64 hue=200");
    Run([&](Dlg &d) {
        EXPECT_EQ(d.size(), QSize(304, 196));
        EXPECT_EQ(d.Slider(Dlg::IDC_CONTRAST_SLIDER)->geometry(), QRect(60, 87, 150, 20));
        EXPECT_EQ(d.Field(Dlg::IDC_HUE_EDIT)->geometry(), QRect(240, 127, 40, 20));
        EXPECT_EQ(d.Button(Dlg::IDC_CLOSE)->geometry(), QRect(280, 8, 13, 13));
        // The keys' rectangles reach 2 rows into the bottom bar (183 to 196):
        // they stand on the frame, whole.
        EXPECT_EQ(d.Button(Dlg::IDC_DEFAULT)->geometry(), QRect(34, 160, 88, 25));
        EXPECT_EQ(d.Button(Dlg::IDC_APPLY)->geometry(), QRect(125, 160, 88, 25));
        EXPECT_EQ(d.Button(Dlg::IDC_OK)->geometry(), QRect(216, 160, 44, 25));
        EXPECT_EQ(d.Button(Dlg::IDC_HUE_ICON)->toolTip(), QStringLiteral("Hue"));
        for (int id : {Dlg::IDC_APPLY, Dlg::IDC_OK, Dlg::IDC_DEFAULT, Dlg::IDC_CLOSE, Dlg::IDC_CONTRAST_ICON})
            EXPECT_NE(d.Button(id)->Style(), 0) << id; // its pictures loaded
        // The body is the grey panel; a corner is cut by the rounded shape.
        const QImage image = d.grab().toImage();
        EXPECT_EQ(image.pixelColor(150, 150), QColor(0xDD, 0xDD, 0xDD));
        EXPECT_FALSE(d.mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(d.mask().contains(QPoint(150, 100)));
        EXPECT_TRUE(test::SaveArtifactScreenshot(d, "colour_popup.png"));
    });
}

} // namespace
