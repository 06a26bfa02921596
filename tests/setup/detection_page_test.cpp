// The Detection page offscreen over section fixtures: the rows per model with
// their texts, an edit through the motion-area editor's widgets going into
// the page and the section copies, APPLY sending DVRLIVE and ALARM only when
// they changed, the Edit button without a row, a refused section, and the
// Camera page's fields of the same DVRLIVE copy kept.
#include "setup/system_dialog.h"

#include "net/sys_cfg_sections.h"
#include "setup/motion_area_dialog.h"
#include "setup/pages/detection_page.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "capturing_exchange.h"
#include "support/sheet_exchange_wait.h"
#include "support/sheet_parts.h"

#include <gtest/gtest.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// A live view without pictures that notes the channel switches.
class NotingLiveView final : public LiveViewLink {
public:
    class NoFrames final : public FrameGrabSource {
    public:
        std::optional<GrabbedPicture> NextPicture(std::stop_token) override { return std::nullopt; }
    };
    void ShowChannelOfRow(int row) override { m_Rows.push_back(row); }
    uint8_t VideoMode() const override { return 0; }
    FrameGrabSource &Frames() override { return m_Frames; }
    std::vector<int> m_Rows;
    NoFrames m_Frames;
};

class DetectionPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreLeavableNetwork(m_Sections);
        for (size_t i = 0; i < m_Sections.m_SysCfgDVRLIVE.size(); ++i)
            m_Sections.m_SysCfgDVRLIVE[i] = static_cast<uint8_t>(i * 7); // bytes the page must keep
        SysCfgDVRLIVE live = SysCfgDVRLIVE::Unpack(m_Sections.m_SysCfgDVRLIVE);
        for (size_t i = 0; i < 16; ++i) {
            live.motion[i] = i % 2;
            live.ls[i] = static_cast<uint8_t>(i);
            live.ss[i] = 2;
            live.ts[i] = 3;
            live.re[i] = static_cast<uint8_t>(40 + i);
            live.masks[i].fill(0);
        }
        m_Sections.m_SysCfgDVRLIVE = live.Pack();
        for (size_t i = 0; i < m_Sections.m_SysCfgALARM.size(); ++i)
            m_Sections.m_SysCfgALARM[i] = static_cast<uint8_t>(0xA0 + i);
        SysCfgALARM alarm = SysCfgALARM::Unpack(m_Sections.m_SysCfgALARM);
        for (size_t i = 0; i < 16; ++i)
            alarm.inputTypes[i] = static_cast<uint8_t>(i % 4); // 3: outside the choices
        m_Sections.m_SysCfgALARM = alarm.Pack();
    }

    std::unique_ptr<MySystemDialog> Open(const std::string &product, uint32_t features = 0)
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = "1060";
        session.featureMask = features;
        PageContext context{session,      m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                            m_Notifier,   m_Exchange, 1.0f};
        context.liveView = &m_Live;
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        m_Open = 1;
        return sheet;
    }
    DetectionPage &Show(MySystemDialog &sheet)
    {
        EXPECT_TRUE(sheet.SetActivePage(sheet.Page(SetupPage::Detection)));
        auto &page = static_cast<DetectionPage &>(*sheet.Page(SetupPage::Detection));
        page.SetModalRunner(m_Runner);
        return page;
    }
    void Apply(MySystemDialog &sheet)
    {
        m_Exchange.m_Sent.clear();
        QTest::mouseClick(sheet.Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }
    std::vector<Sent> SentSections() const
    {
        std::vector<Sent> r;
        for (const Sent &s : m_Exchange.m_Sent)
            if (s.request.find("SetSysCfg.cgi") != std::string::npos)
                r.push_back(s);
        return r;
    }
    void EditRow(DetectionPage &page, int row, ScriptedModalRunner::Script script)
    {
        m_Runner = ScriptedModalRunner(std::move(script));
        page.List()->setCurrentItem(page.List()->topLevelItem(row));
        QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    }

    RecordingNotifier m_Notifier;
    SysCfgCopies m_Sections;
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    CapturingExchange m_Exchange;
    NotingLiveView m_Live;
    ScriptedModalRunner m_Runner;
    std::atomic<int32_t> m_Open{0};
};

} // namespace

TEST_F(DetectionPageTest, RowsPerModelWithTheirTexts)
{
    struct Case {
        const char *product;
        uint32_t features;
        int rows;
        const char *alarm0, *alarm1;
    };
    for (const Case &c : {Case{"K9P2", 0, 16, "LOW", "HIGH"}, Case{"K9P4", 128, 8, "N.O.", "N.C."},
                          Case{"K9P6", 0, 4, "LOW", "HIGH"}}) {
        SCOPED_TRACE(c.product);
        auto sheet = Open(c.product, c.features);
        DetectionPage &page = Show(*sheet);
        ASSERT_EQ(page.List()->topLevelItemCount(), c.rows);
        const QTreeWidgetItem *first = page.List()->topLevelItem(0);
        EXPECT_EQ(first->text(0), QStringLiteral(" 1"));
        EXPECT_EQ(first->text(1), QStringLiteral("OFF"));
        EXPECT_EQ(first->text(6), QString::fromUtf8(c.alarm0));
        const QTreeWidgetItem *second = page.List()->topLevelItem(1);
        EXPECT_EQ(second->text(1), QStringLiteral("ON"));
        EXPECT_EQ(second->text(2), QStringLiteral("1"));
        EXPECT_EQ(second->text(5), QStringLiteral("41"));
        EXPECT_EQ(second->text(6), QString::fromUtf8(c.alarm1));
        EXPECT_EQ(page.List()->topLevelItem(2)->text(6), QStringLiteral("OFF"));
        EXPECT_EQ(page.List()->topLevelItem(3)->text(6), QStringLiteral("OFF")); // stored 3
        // Opened and left alone: nothing sent.
        Apply(*sheet);
        EXPECT_TRUE(SentSections().empty());
        m_Open = 0;
    }
}

TEST_F(DetectionPageTest, EditThroughTheEditorSendsTheChangedSectionsOnly)
{
    auto sheet = Open("K9P4");
    DetectionPage &page = Show(*sheet);

    // The Edit button without a row: 4046, no editor.
    page.List()->clearSelection();
    page.List()->setCurrentItem(nullptr);
    m_Notifier.Clear();
    m_Runner = ScriptedModalRunner();
    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"No item could be edited"});
    EXPECT_EQ(m_Runner.Runs(), 0);

    // Confirmed without a change: no flag, nothing sent; the live view followed row 3.
    EditRow(page, 3, [](QDialog &d) { static_cast<MotionAreaDialog &>(d).OkButton()->click(); });
    EXPECT_EQ(m_Live.m_Rows, std::vector<int>{3});
    EXPECT_EQ(page.m_bLiveChanged, 0);
    EXPECT_EQ(page.m_bAlarmChanged, 0);
    Apply(*sheet);
    EXPECT_TRUE(SentSections().empty());

    // Alarm only (row 3 held 3, shown "OFF"): ALARM, not DVRLIVE.
    const auto alarmBefore = m_Sections.m_SysCfgALARM;
    EditRow(page, 3, [](QDialog &d) {
        auto &editor = static_cast<MotionAreaDialog &>(d);
        EXPECT_EQ(editor.AlarmCombo()->currentText(), QStringLiteral("OFF"));
        editor.AlarmCombo()->setCurrentIndex(1);
        editor.OkButton()->click();
    });
    EXPECT_EQ(page.List()->topLevelItem(3)->text(6), QStringLiteral("HIGH"));
    Apply(*sheet);
    auto sent = SentSections();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request, "/SetSysCfg.cgi?Option=ALARM&Cookie=S1D");
    auto alarmExpected = alarmBefore;
    alarmExpected[8 + 3] = 1;
    EXPECT_EQ(sent[0].body, std::vector<uint8_t>(alarmExpected.begin(), alarmExpected.end()));

    // Detection, LS typed 99 (-> 15) and a mask cell with SELECT/CLEAR; Cancel of a
    // later edit leaves it. The Camera page's brightness in the same copy goes too.
    EditRow(page, 2, [](QDialog &d) {
        auto &editor = static_cast<MotionAreaDialog &>(d);
        editor.DetectCombo()->setCurrentIndex(1);
        QTest::keyClicks(editor.NumberEdit(0), QStringLiteral("99"));
        EXPECT_EQ(editor.NumberEdit(0)->text(), QStringLiteral("15"));
        editor.OnSetup();
        editor.OnClearAll();
        editor.OnSelectAll();
        editor.m_byMask[1] = 0x01; // the top-left cell (the grid itself is shown with live pictures)
        editor.OkButton()->click();
    });
    EditRow(page, 2, [](QDialog &d) {
        auto &editor = static_cast<MotionAreaDialog &>(d);
        editor.m_byMask.fill(0xFF);
        editor.reject();
    });
    {
        std::lock_guard lock(m_SectionsLock);
        SysCfgDVRLIVE live = SysCfgDVRLIVE::Unpack(m_Sections.m_SysCfgDVRLIVE);
        live.brightness[5] = 99; // as the Camera page writes its own fields
        m_Sections.m_SysCfgDVRLIVE = live.Pack();
    }
    const auto liveBefore = m_Sections.m_SysCfgDVRLIVE;
    EXPECT_EQ(page.List()->topLevelItem(2)->text(1), QStringLiteral("ON"));
    EXPECT_EQ(page.List()->topLevelItem(2)->text(2), QStringLiteral("15"));
    Apply(*sheet);
    sent = SentSections();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request, "/SetSysCfg.cgi?Option=DVRLIVE&Cookie=S1D");
    ASSERT_EQ(sent[0].body.size(), 772u);
    EXPECT_EQ(sent[0].body, std::vector<uint8_t>(liveBefore.begin(), liveBefore.end()));
    EXPECT_EQ(sent[0].body[308 + 2], 1);              // detection of channel 3
    EXPECT_EQ(sent[0].body[324 + 2], 15);             // LS
    EXPECT_EQ(sent[0].body[388 + 24 * 2 + 1], 0x01);  // the top-left cell
    EXPECT_EQ(sent[0].body[388 + 24 * 2 + 0], 0x00);
    EXPECT_EQ(sent[0].body[4 + 5], 99);               // the Camera page's edit
    EXPECT_EQ(sent[0].body[1], 7);                    // bytes nobody names
    EXPECT_EQ(sent[1].request, "/SetSysCfg.cgi?Option=ALARM&Cookie=S1D");

    // Refused: 4012 and the APPLY stops there.
    m_Exchange.m_iResult = 0;
    m_Notifier.Clear();
    Apply(*sheet);
    EXPECT_EQ(SentSections().size(), 1u);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}
