// The recorder's Camera ("DVR") and Device pages of the setup sheet, offscreen
// against the simulated device: the rows each model lists, edits through the
// pop-ups' widgets, the exact requests APPLY sends (the device's request log),
// nothing sent for rows left unchanged, the pop-ups' refusals, a failed send,
// the attached-device flag of the Device page; a screenshot of each page.
#include "setup/system_dialog.h"

#include "net/sys_cfg.h"
#include "setup/pages/dvr_page.h"
#include "setup/pages/device_page.h"
#include "setup_core/page_context.h"

#include "net/sim_fixture.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/sheet_exchange_wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The same id is set as the global session id and spelled into every expected request target.
constexpr const char *kSession = "S1D";

// Put32 writes v little-endian into four bytes starting at at. For example, 9600 = 0x2580 becomes
// 80 25 00 00. The caller must keep at + 4 within the string, since operator[] is not
// bounds-checked.
void Put32(std::string &image, size_t at, uint32_t v)
{
    for (size_t b = 0; b < 4; ++b)
        image[at + b] = static_cast<char>(v >> (8 * b));
}

class DvrPagesTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // The id is set before any sheet opens, so every request carries Cookie=S1D.
        g_szSessionID.Set(kSession);
        // Cameras: channel 1 a six-character title, channel 2 a two-character
        // one; brightness 10 + i, contrast 20 + i, hue 30 + i, saturation 40 + i;
        // channel 3 covert, channel 2 recorded, channel 4 a covert byte of 7.
        std::string live = *Sections().Get("DVRLIVE");
        // Per-channel byte runs of 16 start at 4, 20, 36, 52 and 84. The list shows 4+i, 20+i,
        // 52+i and 36+i in that column order, so channel 1 reads 10, 20, 40, 30.
        for (size_t i = 0; i < 16; ++i) {
            live[4 + i] = static_cast<char>(10 + i);
            live[20 + i] = static_cast<char>(20 + i);
            live[36 + i] = static_cast<char>(30 + i);
            live[52 + i] = static_cast<char>(40 + i);
            live[84 + i] = 0;
        }
        live[84 + 2] = 1;
        live[84 + 3] = 7;
        // Titles are 6-byte slots from offset 116: channel 1 at 116, channel 2 at 122. The zero
        // padding makes "XY" show as two characters.
        std::memcpy(live.data() + 116, "FRONT1", 6);
        std::memcpy(live.data() + 122, "XY\0\0\0\0", 6);
        ASSERT_TRUE(Sections().Set("DVRLIVE", live));
        std::string rec = *Sections().Get("DVRREC");
        for (size_t i = 0; i < 16; ++i)
            rec[20 + i] = i == 1 ? 1 : 0;
        ASSERT_TRUE(Sections().Set("DVRREC", rec));
        // Devices: channel 1 a P-D PTZ at ID 3, 9600 baud; channel 2 a camera at
        // ID 5, 1200 baud; the others cameras at ID i + 1, 2400 baud.
        std::string rs = *Sections().Get("RS485");
        // RS485 layout per channel: ID at 12+i, kind at 28+i, protocol at 44+i, and a 32-bit baud
        // rate at 60+4i. Channel 2's rate therefore lives at 64.
        for (size_t i = 0; i < 16; ++i) {
            rs[12 + i] = static_cast<char>(i + 1);
            rs[28 + i] = 0;
            rs[44 + i] = 0;
            Put32(rs, 60 + 4 * i, 2400);
        }
        rs[12] = 3;
        rs[28] = 1;
        rs[44] = 1;
        Put32(rs, 60, 9600);
        rs[13] = 5;
        Put32(rs, 64, 1200);
        ASSERT_TRUE(Sections().Set("RS485", rs));
        // PPPOE names as the Network page (the start page) shows them unchanged.
        ASSERT_TRUE(Sections().Set("PPPOE", std::string(68, '\0')));
    }

    devicesim::SectionStore &Sections() { return m_sim.GetDevice().Sections(); }

    // The sheet of product `product` over the device's configuration as it is now.
    std::unique_ptr<MySystemDialog> Open(const std::string &product)
    {
        // The device's sections, as they are now, are unpacked into m_app, so the sheet starts
        // from what SetUp or the test wrote.
        const std::string all = Sections().All();
        EXPECT_TRUE(UnpackSysCfgAll(std::span(reinterpret_cast<const uint8_t *>(all.data()), all.size()),
            SysCfgLayout::Dvr, "1060", *m_app));
        DeviceSession session;
        session.productId = product;
        session.firmware = "1060";
        const PageContext context {session, *m_app, m_app->m_csSysCfg, m_app->m_Setting, m_byTurboStep,
            m_Notifier, m_Exchange, 1.0f};
        auto sheet
            = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        // The log is cleared after the sheet opens, so Writes() sees only what APPLY sends.
        m_sim.Log().Clear();
        return sheet;
    }
    template <class P> P &Show(MySystemDialog &sheet, SetupPage id)
    {
        EXPECT_TRUE(sheet.SetActivePage(sheet.Page(id)));
        // P must be the page type that id selects; the cast is unchecked.
        return static_cast<P &>(*sheet.Page(id));
    }
    void Apply(MySystemDialog &sheet)
    {
        // 8001 is the sheet's APPLY button. A fatal failure in this helper only ends the helper,
        // so tests keep running after a failed wait.
        QTest::mouseClick(sheet.Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }

    // The raw bytes of every section write the device received since the sheet opened.
    std::vector<std::string> Writes()
    {
        std::vector<std::string> writes;
        for (const auto &e : m_sim.Log().Entries())
            if (e.path == "/SetSysCfg.cgi")
                writes.push_back(e.raw);
        return writes;
    }
    static std::string Write(const std::string &section, const std::string &body)
    {
        // This rebuilds the exact raw request the simulator logs: the header for the target with
        // the body's length, followed by the body bytes. It can therefore be compared with
        // Writes() byte for byte.
        return BuildRequestHeader(
                   "/SetSysCfg.cgi?Option=" + section + "&Cookie=" + kSession, body.size(), kTestLocalAddress)
            + body;
    }
    static void Type(QLineEdit *edit, const char *text)
    {
        // Selecting everything first makes the typed keys replace the old text rather than append
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    static std::vector<std::string> RowTexts(QTreeWidget *list, int row)
    {
        std::vector<std::string> t;
        for (int c = 0; c < list->columnCount(); ++c)
            t.push_back(list->topLevelItem(row)->text(c).toStdString());
        return t;
    }
    static void Select(QTreeWidget *list, int row) { list->setCurrentItem(list->topLevelItem(row)); }

    RecordingNotifier m_Notifier;
    ChannelCommandExchange m_Exchange;
    uint8_t m_byTurboStep = 5;
    std::atomic<int32_t> m_Open {0};
};

} // namespace

TEST_F(DvrPagesTest, BothPagesListTheModelsRowsAndSendNothingUnchanged)
{
    // Row counts per product: K9P6 has 4, K9P4 has 8, K9P2 has 16. The same fixed rows are checked
    // for each.
    for (const auto &[product, rows] : {std::pair {"K9P6", 4}, {"K9P4", 8}, {"K9P2", 16}}) {
        SCOPED_TRACE(product);
        auto sheet = Open(product);
        auto &camera = Show<CameraPage>(*sheet, SetupPage::Dvr);
        ASSERT_EQ(camera.List()->topLevelItemCount(), rows);
        using V = std::vector<std::string>;
        EXPECT_EQ(RowTexts(camera.List(), 0), (V {" 1", "FRONT1", "10", "20", "40", "30", "NO", "NO"}));
        EXPECT_EQ(RowTexts(camera.List(), 1), (V {" 2", "XY", "11", "21", "41", "31", "NO", "YES"}));
        EXPECT_EQ(RowTexts(camera.List(), 2)[6], "YES");
        // Only a covert byte of 1 shows YES; the byte 7 on channel 4 shows NO.
        EXPECT_EQ(RowTexts(camera.List(), 3)[6], "NO"); // covert byte 7
        // Channel numbers are padded to two characters, for example " 4", " 8" and "16".
        EXPECT_EQ(RowTexts(camera.List(), rows - 1)[0], (rows < 10 ? " " : "") + std::to_string(rows));
        auto &device = Show<DevicePage>(*sheet, SetupPage::Device);
        ASSERT_EQ(device.List()->topLevelItemCount(), rows);
        // Kind 1 and protocol 1 show as PTZ and P-D, while kind 0 and protocol 0 show as CAMERA
        // and NORMAL.
        EXPECT_EQ(RowTexts(device.List(), 0), (V {" 1", "PTZ", "3", "P-D", "9600"}));
        EXPECT_EQ(RowTexts(device.List(), 1), (V {" 2", "CAMERA", "5", "NORMAL", "1200"}));

        // Edits confirmed without a change: nothing is sent.
        ScriptedModalRunner ok([](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("OK"))->click(); });
        camera.SetModalRunner(ok);
        device.SetModalRunner(ok);
        Select(camera.List(), 3);
        camera.OnEdit();
        Select(device.List(), 1);
        device.OnEdit();
        EXPECT_EQ(ok.Runs(), 2);
        Apply(*sheet);
        EXPECT_TRUE(Writes().empty());
        // An unchanged Device page leaves the device-list flag at 0.
        EXPECT_EQ(sheet->m_dwDeviceListChanged, 0u);
        EXPECT_TRUE(m_Notifier.Shown().empty());
    }
}

TEST_F(DvrPagesTest, CameraEditsThroughThePopUpGoOutAsDvrliveAndDvrrec)
{
    const std::string live = *Sections().Get("DVRLIVE");
    const std::string rec = *Sections().Get("DVRREC");
    auto sheet = Open("K9P4");
    auto &page = Show<CameraPage>(*sheet, SetupPage::Dvr);

    // No row chosen: refused.
    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string> {"No item could be edited"});
    m_Notifier.Clear();

    ScriptedModalRunner edit([&](QDialog &d) {
        auto &dialog = static_cast<CameraEditDialog &>(d);
        // The camera pop-up labels channel 2 as "2", while the device pop-up below uses " 2".
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("No"))->text(), QStringLiteral("2"));
        EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("XY"));
        EXPECT_EQ(dialog.RecordCombo()->currentText(), QStringLiteral("YES"));
        // Typing 300 leaves the field at 255, the largest value it accepts.
        Type(dialog.NumberEdit(0), "300"); // BR
        EXPECT_EQ(dialog.NumberEdit(0)->text(), QStringLiteral("255"));
        Type(dialog.NumberEdit(3), "7"); // HUE
        // Lowercase letters are uppercased and the space is dropped, so "ab 1" becomes "AB1". Of
        // the four further keys, only "cde" fit the 6-character limit, and the message is shown
        // once.
        Type(dialog.TitleEdit(), "ab 1");
        EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("AB1"));
        QTest::keyClicks(dialog.TitleEdit(), QStringLiteral("cdef"));
        EXPECT_EQ(dialog.TitleEdit()->text(), QStringLiteral("AB1CDE"));
        EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string> {"Title is limited to 6 characters."});
        dialog.RecordCombo()->setCurrentIndex(0);
        d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    page.SetModalRunner(edit);
    Select(page.List(), 1);
    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    ASSERT_EQ(edit.Runs(), 1);
    // The row shows the edits immediately, before APPLY: BR 255, HUE 7 in the sixth column, and
    // record NO.
    EXPECT_EQ(RowTexts(page.List(), 1),
        (std::vector<std::string> {" 2", "AB1CDE", "255", "21", "41", "7", "NO", "NO"}));

    // A row with covert byte 7, left without a choice, then cancelled: nothing changes.
    ScriptedModalRunner cancel([](QDialog &d) {
        // A covert byte of 7 matches no choice, so the combo starts with nothing selected.
        // Rejecting the pop-up leaves row 4 unchanged.
        EXPECT_EQ(static_cast<CameraEditDialog &>(d).CovertCombo()->currentIndex(), -1);
        d.reject();
    });
    page.SetModalRunner(cancel);
    Select(page.List(), 3);
    page.OnEdit();

    Apply(*sheet);
    // Expected bytes: BR of channel 2 at 5 becomes 255, HUE at 37 becomes 7, the title slot at 122
    // becomes "AB1CDE", and the DVRREC byte at 21 becomes 0. DVRLIVE is sent before DVRREC.
    std::string liveSent = live;
    liveSent[4 + 1] = static_cast<char>(255);
    liveSent[36 + 1] = 7;
    std::memcpy(liveSent.data() + 122, "AB1CDE", 6);
    std::string recSent = rec;
    recSent[20 + 1] = 0;
    EXPECT_EQ(Writes(), (std::vector<std::string> {Write("DVRLIVE", liveSent), Write("DVRREC", recSent)}));
    EXPECT_EQ(*Sections().Get("DVRLIVE"), liveSent);
    EXPECT_EQ(*Sections().Get("DVRREC"), recSent);
    EXPECT_EQ(m_Notifier.Shown().size(), 1u); // only the title's
}

TEST_F(DvrPagesTest, DeviceEditRefusesAnAddressOutOfRangeAndSendsAllRowsOfRs485)
{
    const std::string rs = *Sections().Get("RS485");
    auto sheet = Open("K9P4");
    bool peripheral = true, deviceList = false;
    // The handler stores the two flags the sheet reports after APPLY. The initial values are the
    // opposite of the expected ones, so the call is proved to have happened.
    sheet->SetDevicesModifiedHandler([&](bool p, bool d) {
        peripheral = p;
        deviceList = d;
    });
    auto &page = Show<DevicePage>(*sheet, SetupPage::Device);

    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string> {"No item could be edited"});
    m_Notifier.Clear();

    // Channel 2 (1200 baud: no rate chosen): PTZ, P-D, 19200; ID 300 refused, then 12.
    ScriptedModalRunner edit([&](QDialog &d) {
        auto &dialog = static_cast<CDeviceEditDlg &>(d);
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("No"))->text(), QStringLiteral(" 2"));
        // 1200 is not one of the rate choices, so the combo starts with nothing selected.
        EXPECT_EQ(dialog.RateCombo()->currentIndex(), -1);
        EXPECT_EQ(dialog.KindCombo()->currentText(), QStringLiteral("CAMERA"));
        dialog.KindCombo()->setCurrentIndex(1);
        dialog.ProtocolCombo()->setCurrentIndex(1);
        // Per the row checked after the pop-up closes, kind 1 is PTZ, protocol 1 is P-D and rate 3
        // is 19200.
        dialog.RateCombo()->setCurrentIndex(3);
        auto *ok = d.findChild<QPushButton *>(QStringLiteral("OK"));
        Type(dialog.IdEdit(), "300");
        ok->click();
        // OK with an ID outside 0 to 255 shows the message and keeps the dialog open, so the
        // result stays 0.
        EXPECT_EQ(d.result(), 0) << "the pop-up stays";
        EXPECT_EQ(
            m_Notifier.Shown(), std::vector<std::string> {"Please enter an integer between 0 and 255."});
        Type(dialog.IdEdit(), "12");
        ok->click();
    });
    page.SetModalRunner(edit);
    Select(page.List(), 1);
    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    ASSERT_EQ(edit.Runs(), 1);
    EXPECT_EQ(RowTexts(page.List(), 1), (std::vector<std::string> {" 2", "PTZ", "12", "P-D", "19200"}));
    EXPECT_TRUE(Writes().empty()) << "the page keeps its edits until APPLY";

    // Channel 1 (9600 chosen), confirmed unchanged.
    ScriptedModalRunner same([](QDialog &d) {
        // The rate texts are padded with leading spaces.
        EXPECT_EQ(static_cast<CDeviceEditDlg &>(d).RateCombo()->currentText(), QStringLiteral("    9600"));
        d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    page.SetModalRunner(same);
    Select(page.List(), 0);
    page.OnEdit(true);

    Apply(*sheet);
    // The whole RS485 section is sent, with only channel 2's ID, kind, protocol and rate changed.
    // Rows confirmed unchanged keep their bytes.
    std::string sent = rs;
    sent[12 + 1] = 12;
    sent[28 + 1] = 1;
    sent[44 + 1] = 1;
    Put32(sent, 64, 19200);
    EXPECT_EQ(Writes(), std::vector<std::string> {Write("RS485", sent)});
    EXPECT_EQ(*Sections().Get("RS485"), sent);
    // A changed device list sets the flag to 1, and the handler receives false for peripheral and
    // true for the device list.
    EXPECT_EQ(sheet->m_dwDeviceListChanged, 1u);
    EXPECT_FALSE(peripheral);
    EXPECT_TRUE(deviceList);
}

TEST_F(DvrPagesTest, RefusedWritesShowTheFailureAndStopThatPagesLaterSection)
{
    // The simulated device answers writes of these two sections with status 500.
    ASSERT_TRUE(Sections().Refuse("DVRLIVE", 500));
    ASSERT_TRUE(Sections().Refuse("RS485", 500));
    auto sheet = Open("K9P6");
    auto &camera = Show<CameraPage>(*sheet, SetupPage::Dvr);
    ScriptedModalRunner covertAndRecord([](QDialog &d) {
        auto &dialog = static_cast<CameraEditDialog &>(d);
        dialog.CovertCombo()->setCurrentIndex(1);
        dialog.RecordCombo()->setCurrentIndex(1);
        d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    camera.SetModalRunner(covertAndRecord);
    Select(camera.List(), 0);
    camera.OnEdit();
    auto &device = Show<DevicePage>(*sheet, SetupPage::Device);
    ScriptedModalRunner rate([](QDialog &d) {
        static_cast<CDeviceEditDlg &>(d).RateCombo()->setCurrentIndex(0);
        d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    device.SetModalRunner(rate);
    Select(device.List(), 0);
    device.OnEdit();

    Apply(*sheet);
    std::vector<std::string> targets;
    for (const auto &e : m_sim.Log().Entries())
        targets.push_back(e.target);
    // RS485 is tried before DVRLIVE, and each refused write adds one failure message.
    EXPECT_EQ(targets,
        (std::vector<std::string> {
            "/SetSysCfg.cgi?Option=RS485&Cookie=S1D", "/SetSysCfg.cgi?Option=DVRLIVE&Cookie=S1D"}))
        << "DVRREC stays unsent after the refused DVRLIVE";
    EXPECT_EQ(m_Notifier.Shown(),
        (std::vector<std::string> {"Change System Config is failed", "Change System Config is failed"}));
}

// The Camera page writes only its own fields into the sheet's DVRLIVE copy:
// what another page wrote there (the detection fields of channel 1, written
// as the Detection page writes them, before and after the camera edit) goes
// out in the same section.
TEST_F(DvrPagesTest, CameraEditKeepsOtherFieldsOfTheSharedDvrliveCopy)
{
    const std::string live = *Sections().Get("DVRLIVE");
    auto sheet = Open("K9P6");
    auto &page = Show<CameraPage>(*sheet, SetupPage::Dvr);
    // Bytes are written straight into the shared DVRLIVE copy under the same lock, as another page
    // would write them.
    const auto detectionWrite = [&](size_t at, uint8_t value) {
        std::lock_guard lock(m_app->m_csSysCfg);
        m_app->m_SysCfgDVRLIVE[at] = value;
    };
    detectionWrite(308, 1); // detection on, channel 1
    detectionWrite(388, 0xAA); // first mask byte, channel 1
    ScriptedModalRunner edit([](QDialog &d) {
        auto &dialog = static_cast<CameraEditDialog &>(d);
        Type(dialog.NumberEdit(1), "99"); // CT
        d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
    });
    page.SetModalRunner(edit);
    Select(page.List(), 0);
    page.OnEdit();
    // This byte is written after the camera edit and still appears in the sent section.
    detectionWrite(324, 9); // LS, channel 1
    Apply(*sheet);
    std::string sent = live;
    // CT of channel 1 sits at offset 20, and 99 is sent there alongside the three detection bytes.
    sent[20] = 99;
    sent[308] = 1;
    sent[388] = static_cast<char>(0xAA);
    sent[324] = 9;
    EXPECT_EQ(Writes(), std::vector<std::string> {Write("DVRLIVE", sent)});
}

TEST_F(DvrPagesTest, Screenshots)
{
    std::string live = *Sections().Get("DVRLIVE");
    for (size_t i = 2; i < 16; ++i)
        std::snprintf(live.data() + 116 + 6 * i, 6, "CAM%02zu", i + 1);
    ASSERT_TRUE(Sections().Set("DVRLIVE", live));
    auto sheet = Open("K9P2");
    Show<CameraPage>(*sheet, SetupPage::Dvr);
    EXPECT_TRUE(SaveArtifactScreenshot(*sheet, "setup_page_dvr_camera.png"));
    Show<DevicePage>(*sheet, SetupPage::Device);
    EXPECT_TRUE(SaveArtifactScreenshot(*sheet, "setup_page_dvr_device.png"));
}
