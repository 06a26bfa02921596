// Every text of device setup, the server log, the event list, the backup
// dialogs, the disc settings and the firmware window fits its box (the walk of
// support/text_fit_walk.h): each page of every family's sheet on the simulated
// device, the page tree, the caption panel, the edit
// pop-ups and the motion area editor. The lists of device data hold the widest
// texts their fields allow. Runs at the desktop scales 1, 1.5 and 2
// (tests/CMakeLists.txt); at scale 1 the pages of families A and B, the server
// log and the firmware window leave their pictures in the build's artifacts.
#include "backup/backup_progress_dialog.h"
#include "backup/disc_write_setting_dialog.h"
#include "backup/record_list_dialog.h"
#include "firmware/upgrade_fw_dlg.h"
#include "net/sys_cfg_sections.h"
#include "setup/motion_area_dialog.h"
#include "setup/pages/dvr_page.h"
#include "setup/pages/device_page.h"
#include "setup/pages/mail_page.h"
#include "setup/server_log_dialog.h"
#include "setup/system_dialog.h"
#include "setup/tree_prop_sheet.h"
#include "setup_core/server_log.h"
#include "setup_core/setup_page_set.h"
#include "ui/client_font.h"

#include "setup/sim_section_exchange.h"
#include "support/qt_app.h"
#include "support/sheet_exchange_wait.h"
#include "support/text_fit_walk.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The widest name a 16-character user field holds.
const std::string kWidestName(16, 'W');

class TextFitSetup : public SimSheetTest {
protected:
    TextFitSetup()
    {
        m_oldFont = QApplication::font();
        ApplyClientFont();
    }
    ~TextFitSetup() override { QApplication::setFont(m_oldFont); }

    // The sheet of `model` on an empty configuration with five online users of
    // the widest texts their fields allow, opened on page `startPage` (an
    // empty configuration's Network page would not let the sheet leave it).
    std::unique_ptr<MySystemDialog> Open(const std::string &model, uint8_t multiChannel, int startPage)
    {
        m_Exchange.Start(model);
        m_strModel = model;
        DeviceSession session;
        session.productId = model;
        session.firmware = "1060";
        session.multiChannel = multiChannel;
        session.macAddress = "0012AB34CD56";
        m_Sections = {};
        SysCfgONLINE online;
        for (size_t i = 0; i < 5; ++i)
            online.entries[i] = {kWidestName, {255, 255, 255, 255}, static_cast<uint8_t>(i * 10), 16,
                                 static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i % 3)};
        m_Sections.m_SysCfgONLINE = online.Pack();
        const PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                                  m_Notifier, m_Exchange, 1.0f};
        auto sheet =
            std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, startPage, context, m_Open);
        sheet->TakeLocalSettings();
        m_Open = 1;
        sheet->CreateModeless(nullptr);
        EXPECT_TRUE(WaitForSheetExchange(*sheet)); // the start page's own read, where it has one
        return sheet;
    }

    // Walks each page of the family of `model` in the sheet, the tree and the
    // caption panel; at scale 1 with `shots` each page leaves its picture.
    void WalkSheet(const std::string &model, uint8_t multiChannel, const char *shots)
    {
        SCOPED_TRACE(model);
        const std::vector<SetupPage> pages = SetupPageSet(ModelFamilyOf(model), false);
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            auto sheet = Open(model, multiChannel, index);
            const std::string caption(SetupPageCaption(pages[static_cast<size_t>(index)]));
            std::string shot = shots ? std::string(shots) + "-" + caption : std::string();
            for (char &c : shot)
                if (c == ' ')
                    c = '_';
            ExpectTextFits(QString::fromStdString(model + " " + caption), *sheet,
                           [&] { EXPECT_EQ(sheet->ActiveIndex(), index) << caption; },
                           shots ? shot.c_str() : nullptr, [&](TextFitWalk &walk) {
                               // The caption panel's text, drawn by the sheet.
                               const PixelRect p = sheet->Areas().captionPanel;
                               const QString text = QString::fromStdString(CaptionPanelText(model));
                               walk.FitsDrawn(sheet.get(), text, CTreePropSheet::CaptionPanelFont(p.bottom - p.top),
                                              QRect(p.left + 2, p.top + 3, p.right - p.left - 4,
                                                    p.bottom - p.top - 3));
                           });
        }
    }

    QFont m_oldFont;
};

TEST_F(TextFitSetup, EveryPageOfEachFamilysSheetTheTreeAndTheCaptionPanel)
{
    SCOPED_TRACE("scale " + TestScale().toStdString());
    WalkSheet("K9P2", 1, "setup-A"); // family A, 16 channels: the channel column of Online User Info
    WalkSheet("K9P6", 0, nullptr);
    WalkSheet("K3T1", 0, "setup-B");
    WalkSheet("K5L1", 0, nullptr); // family C
    WalkSheet("K7Z3", 0, nullptr); // family D: "DVR Setting"
}

TEST_F(TextFitSetup, ThePopUpsOfTheSheetAndTheMotionAreaEditor)
{
    SCOPED_TRACE("scale " + TestScale().toStdString());
    {
        CMailAccountEditDlg edit(QStringLiteral("Receiver 5 :"), "someone.with.a.long.name@example.com", m_Notifier,
                                 nullptr);
        ExpectTextFits(QStringLiteral("mail address edit"), edit);
    }
    {
        CameraEditDialog camera(nullptr, m_Notifier);
        camera.m_strNo = "16";
        camera.m_iBrightness = camera.m_iContrast = camera.m_iSaturation = camera.m_iHue = 188;
        camera.m_strInitTitle = "WWWWWW";
        camera.m_iCovert = camera.m_iRecord = 1;
        camera.OnInitDialog();
        ExpectTextFits(QStringLiteral("camera edit"), camera);
        CDeviceEditDlg device(nullptr, m_Notifier);
        device.m_strNo = "16";
        device.m_iDeviceId = 255;
        device.OnInitDialog();
        ExpectTextFits(QStringLiteral("device edit"), device);
    }
    {
        MotionAreaDialog editor(nullptr, false, 0, nullptr, 1.0f);
        ExpectTextFits(QStringLiteral("motion area editor"), editor);
        MotionAreaDialog alarmNoNc(nullptr, true, 1, nullptr, 1.0f);
        ExpectTextFits(QStringLiteral("motion area editor, N.O./N.C."), alarmNoNc);
        // Setup grows the dialog round the picture, which keeps its size in
        // pixels, and the two mask buttons, which grow with the controls.
        for (const float uiScale : {1.0f, 2.0f}) {
            MotionAreaDialog opened(nullptr, false, 1, nullptr, uiScale);
            opened.OnSetup();
            ExpectTextFits(QStringLiteral("motion area editor after Setup, UI scale %1").arg(uiScale), opened);
        }
    }
}

// One record of every event the server log names, each with the widest date,
// time, channel and name its fields hold.
std::vector<ServerLogRecord> WidestServerLog()
{
    std::vector<ServerLogRecord> records;
    for (int bit = 0; bit < 32; ++bit) {
        ServerLogRecord r;
        r.eventId = 1u << bit;
        r.date = {88, 88, 88};
        r.hour = 23;
        r.minute = 58;
        r.second = 58;
        r.number = bit == 2 ? 0x80 : 16;
        std::memcpy(r.text.data(), kWidestName.data(), r.text.size());
        records.push_back(r);
    }
    return records;
}

TEST_F(TextFitSetup, TheServerLogEventListBackupDiscAndFirmwareWindows)
{
    SCOPED_TRACE("scale " + TestScale().toStdString());
    {
        ServerLogDialog log(WidestServerLog(), 1.0f);
        ExpectTextFits(QStringLiteral("server log"), log, {}, "server-log");
        ServerLogClearDialog clear(WidestServerLog(), m_Exchange, m_Notifier, 1.0f);
        ExpectTextFits(QStringLiteral("server log with its clear button"), clear, {}, "server-log-clear");
    }
    {
        std::vector<RecordEvent> events;
        for (const uint8_t code : {0, 15, 16, 31, 32, 48, 240})
            events.push_back({code, 28, 12, 28, 23, 58, 58});
        CRecordListDialog list(nullptr, events, "HDD 1 : 1", 0, 0, m_Notifier);
        ExpectTextFits(QStringLiteral("event list"), list, {}, "event-list");
    }
    {
        DeviceSession session;
        session.productId = "K9P2";
        CBackupProgressDialog backup(BackupDownloadRequest{}, session, m_Exchange);
        QLabel *status = backup.findChild<QLabel *>();
        ASSERT_NE(status, nullptr);
        for (int code = kBackupStopped; code <= kBackupWritingCd; ++code) {
            status->setText(QString::fromStdString(BackupStatusText(code)));
            backup.PlayButton()->setVisible(code == kBackupComplete);
            ExpectTextFits(QStringLiteral("backup download, status %1").arg(code), backup);
        }
    }
    {
        DiscWriteSettings s;
        ASSERT_TRUE(FillDeviceList(s, "/home/user/backup/CH01_0001.dvr",
                                   {{"stdio:/tmp/disc.iso", "stdio:/tmp/disc.iso"}, {"/dev/sr0", "VENDOR DVD-RW"}}, 1,
                                   5 * 1048576, true));
        CDiscWriteSettingDialog disc(s, [](bool) {});
        ExpectTextFits(QStringLiteral("disc settings"), disc, {}, "disc-settings");
    }
    for (const auto &[model, family, shot] : {std::tuple{"K9P2", ModelFamily::A, "firmware-A"},
                                              std::tuple{"K3T1", ModelFamily::B, "firmware-B"}}) {
        std::string fwPath = "/home/user/firmware/", dvrPath = "/home/user/firmware/parts";
        UpgradeDialogContext context;
        context.deviceAddress = "127.0.0.1";
        context.webPort = 9;
        context.family = family;
        context.productId = model;
        context.firmware = "1060";
        context.upgradeFWPath = &fwPath;
        context.upgradeDvrFWPath = &dvrPath;
        context.saveSettings = [] {};
        CUpgradeFWDlg firmware(nullptr, context);
        ExpectTextFits(QStringLiteral("firmware window ") + QString::fromLatin1(model), firmware, {}, shot);
    }
}

} // namespace
