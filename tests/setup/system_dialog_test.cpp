// The setup sheet offscreen with a page context of the test's own: the page
// set, tree and buttons of every family, the frame caption, the tree's veto
// (also a refused click on a video server's tree) and keyboard walk, the local settings' round trip, REBOOT against a recording
// exchange and a dead device, and a screenshot of families A and B.
#include "setup/system_dialog.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "setup/pages/alarm_page.h"
#include "setup/pages/network_backup_page.h"
#include "setup/pages/search_list_page.h"
#include "setup/pages/file_path_page.h"
#include "setup/pages/general_page.h"

#include "net/loopback.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/sheet_exchange_wait.h"
#include "support/sheet_parts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Stands in for the device channel: it keeps each request's buffer text in order and answers with
// m_iResult, never touching the network. Body and reply are ignored, so a page that parses a reply
// sees nothing filled in.
class RecordingExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t>, std::span<uint8_t>, size_t *,
             std::stop_token) override
    {
        // Only the request line is kept, e.g. "/Reboot.cgi?Cookie=S1D", where the cookie comes
        // from SessionId above, so tests compare whole request strings.
        m_Sent.emplace_back(request.GetRequestBuffer());
        return m_iResult;
    }
    std::vector<std::string> m_Sent;
    // 1 lets the sheet treat every send as delivered; the reboot test sets it to 0 and then
    // expects "Send command timeout" and the sheet still open.
    int m_iResult = 1;
};

// The tree as text: "Top(Child,Child) Top".
std::string TreeText(const QTreeWidget &tree)
{
    // Walks only top items and their direct children, so grandchildren never appear. A top
    // "Network" with children DDNS and Mail, then a leaf "Alarm", gives "Network(DDNS,Mail)
    // Alarm".
    std::string text;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *top = tree.topLevelItem(i);
        // Appended piece by piece: GCC 12 at -O3 reports "x" + string as overlapping.
        text += i ? " " : "";
        text += top->text(0).toStdString();
        for (int j = 0; j < top->childCount(); ++j) {
            // The first child opens the parenthesis and each later child is preceded by a comma.
            text += j ? "," : "(";
            text += top->child(j)->text(0).toStdString();
        }
        // The closing parenthesis is written only when a child opened one, so childless tops such
        // as "Alarm" stand bare.
        if (top->childCount())
            text += ")";
    }
    return text;
}

QTreeWidgetItem *ItemOf(const QTreeWidget &tree, const char *text)
{
    // Exact, recursive text match returning the first hit or nullptr. Callers pass the result
    // straight on, so a caption the tree lacks turns into a null item.
    const auto items = tree.findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.front();
}

// Every Open in one test builds a sheet over these same members, so stored sections, local
// settings, messages and sent requests carry over from one sheet to the next.
class SystemDialogTest : public ::testing::Test {
protected:
    // Runs once per test before any sheet is made, so every sheet of the test reads the same
    // stored sections.
    SystemDialogTest() { StoreLeavableNetwork(m_Sections); }
    // The product picks the family; peripheralDvr and scale go into the session and context. Local
    // settings are taken before the window is created so the pages start from m_Settings, and
    // m_Open is set to 1 afterwards so apply and EXIT can be seen clearing it.
    std::unique_ptr<MySystemDialog> Open(const std::string &product, bool peripheralDvr = false, float scale = 1.0f)
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = "1060";
        session.hasPeripheralDvr = peripheralDvr;
        const PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                                  m_Notifier, m_Exchange, scale};
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        m_Open = 1;
        return sheet;
    }
    // One caption per page index, in index order, which is the order the table below expects.
    std::vector<std::string> Captions(const MySystemDialog &sheet)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < sheet.PageCount(); ++i)
            captions.push_back(sheet.PageCaption(i));
        return captions;
    }

    RecordingNotifier m_Notifier;
    SysCfgCopies m_Sections;
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    RecordingExchange m_Exchange;
    std::atomic<int32_t> m_Open{0};
};

TEST_F(SystemDialogTest, EveryFamilyGetsItsPagesTreeAndButtons)
{
    using S = std::vector<std::string>;
    // One row per family: expected captions, tree text and buttons, each checked at scale 1 and
    // 1.5.
    struct Case {
        const char *product;
        bool peripheralDvr;
        S captions;
        const char *tree;
        // Geometry rule: left = W - offset*scale, top = H - int(27*scale), size int(80*scale) by
        // int(22*scale). For button 8002 at 1.5 that is left W-330, top H-40 (40.5 truncated), 120
        // by 33.
        std::vector<std::pair<int, int>> buttons; // id, left edge as W minus this at scale 1
    } cases[] = {
        {"K9P2", false,
         S{"Network", "DDNS", "Mail", "FTP", "DVR", "Device", "Detection", "Network Backup", "Search List",
           "Timer Record", "Date", "Record Setting", "Alarm", "General", "Account", "Online User Info", "File Path"},
         "Network(DDNS,Mail,FTP) DVR(Device,Detection,Network Backup,Search List,Timer Record,Date,Record Setting) "
         "Alarm General(Account,Online User Info,File Path)",
         {{8000, 340}, {8001, 100}}},
        {"K9P6", true,
         S{"Network", "DDNS", "Mail", "FTP", "DVR", "Device", "Detection", "Network Backup", "Search List",
           "Timer Record", "Date", "Record Setting", "Alarm", "Alarm List", "General", "Account", "Online User Info",
           "File Path"},
         "Network(DDNS,Mail,FTP) DVR(Device,Detection,Network Backup,Search List,Timer Record,Date,Record Setting) "
         "Alarm(Alarm List) General(Account,Online User Info,File Path)",
         {{8000, 340}, {8001, 100}}},
        {"K3T1", false,
         S{"Network", "DDNS", "Mail", "FTP", "Server Time Config", "Alarm", "Alarm List", "General", "Account",
           "Peripheral", "Online User Info", "File Path"},
         "Network(DDNS,Mail,FTP,Server Time Config) Alarm(Alarm List) "
         "General(Account,Peripheral,Online User Info,File Path)",
         {{8000, 340}, {8002, 220}, {8001, 100}}},
        {"K5L1", false,
         S{"Network", "DDNS", "Mail", "FTP", "Server Time Config", "Alarm", "Alarm List", "General", "Account",
           "Online User Info", "File Path"},
         "Network(DDNS,Mail,FTP,Server Time Config) Alarm(Alarm List) General(Account,Online User Info,File Path)",
         {{8000, 340}, {8002, 220}, {8001, 100}}},
        {"K7Z3", false, S{"Network", "Mail", "FTP", "Alarm", "General", "Account", "Online User Info", "File Path"},
         "Network(Mail,FTP) Alarm General(Account,Online User Info,File Path)", {{8000, 340}, {8001, 100}}},
        {"Q1", false, S{}, "", {{8000, 340}}},
    };
    for (const Case &c : cases) {
        for (const float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(c.product) + " scale " + std::to_string(scale));
            auto sheet = Open(c.product, c.peripheralDvr, scale);
            EXPECT_EQ(Captions(*sheet), c.captions);
            ASSERT_NE(sheet->PageTree(), nullptr);
            EXPECT_EQ(sheet->PageTree()->objectName(), QStringLiteral("PageTree"));
            EXPECT_EQ(TreeText(*sheet->PageTree()), c.tree);
            // A family with no pages, like "Q1", has no active page and reports -1; every other
            // family starts on page 0.
            EXPECT_EQ(sheet->ActiveIndex(), c.captions.empty() ? -1 : 0);
            const int w = sheet->width(), h = sheet->height();
            int present = 0;
            // Counting all three ids catches an extra button as well as a missing one.
            for (int id : {8000, 8001, 8002})
                present += sheet->Button(id) != nullptr;
            EXPECT_EQ(present, static_cast<int>(c.buttons.size()));
            for (const auto &[id, offset] : c.buttons) {
                const QPushButton *b = sheet->Button(id);
                ASSERT_NE(b, nullptr) << id;
                // int() truncates, so the expected rectangle matches the sheet's integer layout at
                // 1.5 only if the sheet truncates the same way.
                EXPECT_EQ(b->geometry(),
                          QRect(w - int(offset * scale), h - int(27 * scale), int(80 * scale), int(22 * scale)))
                    << id;
            }
            // The buttons stand below the progress area, inside the sheet.
            EXPECT_GE(sheet->Button(8000)->y(), sheet->Areas().progress.bottom);
            EXPECT_LE(sheet->Button(8000)->geometry().bottom(), h);
        }
    }
}

TEST_F(SystemDialogTest, FrameCaptionFollowsTheTreeAndCtrlTabWalksAllItems)
{
    auto sheet = Open("K9P2");
    QTreeWidget &tree = *sheet->PageTree();
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Network"));
    EXPECT_EQ(sheet->PageFrame()->GetCaptionText(), QStringLiteral("Network"));
    // Each tree item with the caption the frame shows for it; the frame text can differ from the
    // item's own, as DVR shows "DVR-CAMERA".
    const std::pair<const char *, const char *> cases[] = {
        {"DVR", "DVR-CAMERA"}, {"Record Setting", "DVR-Record"}, {"Network", "Network"}, {"File Path", "File Path"}};
    for (const auto &[item, caption] : cases) {
        tree.setCurrentItem(ItemOf(tree, item));
        // Waiting after every step keeps the loop uniform, as only some pages read the device when
        // shown.
        ASSERT_TRUE(WaitForSheetExchange(*sheet)); // Record Setting reads the device
        EXPECT_EQ(sheet->PageFrame()->GetCaptionText(), QString::fromUtf8(caption)) << item;
        EXPECT_EQ(sheet->PageCaption(sheet->ActiveIndex()), item);
        EXPECT_TRUE(sheet->ActivePageWindow()->isVisible());
    }
    // "File Path" is the last item: Ctrl+Tab goes round to the first, Ctrl+Shift+Tab back.
    QTest::keyClick(&tree, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Network"));
    EXPECT_EQ(sheet->ActiveIndex(), 0);
    QTest::keyClick(&tree, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("File Path"));
    // From "Network" the walk goes into its children, so Ctrl+Tab visits items in tree order, not
    // only top items.
    QTest::keyClick(&tree, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("DDNS")); // the first child
    // The video server's own texts.
    auto server = Open("K3T1");
    server->PageTree()->setCurrentItem(ItemOf(*server->PageTree(), "Server Time Config"));
    EXPECT_EQ(server->PageFrame()->GetCaptionText(), QStringLiteral("Server Time Config"));
}

// Pages of a plain tree-navigated sheet; "Network" refuses to be left while told so.
class VetoPage final : public PropertyPage {
public:
    using PropertyPage::PropertyPage;
    // While set, OnKillActive returns false and the sheet has to keep this page active.
    bool m_bRefuse = false;
    bool OnKillActive() override { return !m_bRefuse; }
};

TEST_F(SystemDialogTest, APageThatRefusesToBeLeftKeepsTheTreeOnIt)
{
    // Built straight on CTreePropSheet with product "K3T1" and scale 1, so no page context or
    // device is involved.
    VetoPage network("Network", m_Notifier), ddns("DDNS", m_Notifier), mail("Mail", m_Notifier);
    CTreePropSheet sheet(QStringLiteral("Sheet"), nullptr, 0, "K3T1", 1.0f);
    for (PropertyPage *p : {static_cast<PropertyPage *>(&network), static_cast<PropertyPage *>(&ddns),
                            static_cast<PropertyPage *>(&mail)})
        sheet.AddPage(p);
    sheet.CreateModeless(nullptr);
    QTreeWidget &tree = *sheet.PageTree();
    EXPECT_EQ(TreeText(tree), "Network(DDNS,Mail)");

    // With Network refusing, neither a click nor Ctrl+Tab may move the tree or the active index.
    network.m_bRefuse = true;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(ItemOf(tree, "Mail")).center());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Network"));
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    // Mail's window is only made once the page is first activated, as the allowed click below
    // shows.
    EXPECT_FALSE(mail.WindowExists());
    QTest::keyClick(&tree, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Network"));

    network.m_bRefuse = false;
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(ItemOf(tree, "Mail")).center());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Mail"));
    EXPECT_EQ(sheet.ActiveIndex(), 2);
    EXPECT_TRUE(mail.WindowExists());

    // A group item (data -1) hides the page unless the page refuses.
    QTreeWidgetItem *group = sheet.InsertPagePath("Group::Leaf", nullptr);
    EXPECT_EQ(group->text(0), QStringLiteral("Leaf"));
    QTreeWidgetItem *top = group->parent();
    EXPECT_EQ(top->data(0, Qt::UserRole).toInt(), -1);
    // A second path under the same group lands under the existing top item instead of a duplicate.
    EXPECT_EQ(sheet.InsertPagePath("Group::Other", nullptr)->parent(), top); // the group is reused
    // Choosing the group while Mail refuses puts the tree back on Mail and leaves Mail shown.
    mail.m_bRefuse = true;
    tree.setCurrentItem(top);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Mail"));
    EXPECT_TRUE(mail.Window()->isVisible());
    mail.m_bRefuse = false;
    // Once Mail lets go, the group item stays current, Mail is hidden, and the frame shows the
    // group's name with an empty message.
    tree.setCurrentItem(top);
    EXPECT_EQ(tree.currentItem(), top);
    EXPECT_FALSE(mail.Window()->isVisible());
    EXPECT_EQ(sheet.PageFrame()->GetCaptionText(), QStringLiteral("Group"));
    EXPECT_EQ(sheet.PageFrame()->GetMessageText(), QString()); // the empty-page text is empty
}

// As a user meets it on a video server: the Network page's web port emptied,
// then a click on DDNS in the tree. The page refuses with 4090 and stays, and
// the tree's current and selected item stay on it once the click has been
// handled (the view selects the pressed item after the current one moved).
TEST_F(SystemDialogTest, AClickAwayFromANetworkPageWithoutAPortLeavesTheTreeOnIt)
{
    // On this family the Network page is the start page, so the click starts from it.
    auto sheet = Open("K3T1");
    QTreeWidget &tree = *sheet->PageTree();
    PropertyPage &network = *sheet->Page(SetupPage::Network);
    ASSERT_EQ(sheet->ActivePage(), &network); // the start page
    // The web port box is found by object name and emptied with select-all and Delete, as a user
    // would.
    QLineEdit *port = network.Window()->findChild<QLineEdit *>(QStringLiteral("WebPort"));
    ASSERT_TRUE(port);
    port->selectAll();
    QTest::keyClick(port, Qt::Key_Delete);
    ASSERT_TRUE(port->text().isEmpty());

    // Cleared so that only the refusal's own message is compared.
    m_Notifier.Clear();
    QTreeWidgetItem *ddns = ItemOf(tree, "DDNS");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(ddns).center());
    // The view selects the pressed item after the current item has moved; this turn of the loop
    // lets that happen before the checks.
    QCoreApplication::processEvents(); // the turn of the event loop after the click

    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"You should type the port number"});
    EXPECT_EQ(sheet->ActivePage(), &network);
    EXPECT_TRUE(network.Window()->isVisible());
    ASSERT_TRUE(tree.currentItem());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Network"));
    // Exactly one selected item, and it must be Network, not DDNS.
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front()->text(0), QStringLiteral("Network"));
    EXPECT_FALSE(ddns->isSelected());
    EXPECT_EQ(sheet->PageFrame()->GetCaptionText(), QStringLiteral("Network"));
    EXPECT_TRUE(SaveArtifactScreenshot(*sheet, "setup_sheet_refused_page_change.png"));

    // With a port again the same click goes to DDNS.
    QTest::keyClicks(port, QStringLiteral("80"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(ddns).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->ActivePage(), static_cast<PropertyPage *>(sheet->Page(SetupPage::Ddns)));
    EXPECT_EQ(tree.currentItem(), ddns);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem *>{ddns});
}

TEST_F(SystemDialogTest, LocalSettingsComeBackOnApplyAndEndTheWindow)
{
    // The record and snapshot folders do not exist yet; apply must create them.
    TempDir folder;
    m_Settings.m_strRecordPath = folder / "records";
    m_Settings.m_strSnapshotPath = folder / "snapshots";
    m_Settings.m_strTriggerWavPath = folder / "alarm.wav";
    m_Settings.m_byAlarmTriggerRecord = 1;
    m_Settings.m_byAlarmAutoSwitch = 1;
    m_Settings.m_iDynamicDownload = 1;
    m_Settings.m_wSearchListHdd = 3;
    m_Settings.m_bySearchListType = 2;
    m_Settings.m_wSearchListMax = 128;
    m_Settings.m_strNetworkFileDir = "/old";
    auto sheet = Open("K9P2");
    // The stored turbo step 5 is shown as 4 on the General page; on apply the 4 goes back as 5,
    // overwriting the 9 set below.
    EXPECT_EQ(sheet->GeneralPage().m_iTurboStep, 4);
    EXPECT_EQ(sheet->AlarmPage().m_byAutoSwitch, 1);
    EXPECT_EQ(sheet->NetworkBackupPage().m_iDynamicDownload, 1);
    EXPECT_EQ(sheet->FilePathPage().m_strAlarmAudioPath, m_Settings.m_strTriggerWavPath);

    // The user's choices on pages never shown; only the flagged ones go back.
    CEventPage &list = sheet->SearchListPage();
    // Without its changed flag the list type is not written back, so the stored 2 stays.
    list.m_iListType = 1; // not flagged
    // Combo position 2 maps to disk 7; with the HDD flag set the stored value becomes the disk
    // number 7, not the position.
    list.m_iHddIndex = 2;
    list.m_abyDiskOfCombo[2] = 7;
    list.m_bHddChanged = 1;
    // The stored maximum keeps only the low 16 bits: 0x12345 comes back as 0x2345.
    list.m_dwMaxListNumber = 0x12345;
    list.m_bMaxChanged = 1;
    sheet->AlarmPage().m_byAlarmRecord = 0;
    m_byTurboStep = 9; // what the pages hand back wins
    // Button 8001 applies: the settings return, m_Open drops to 0, the sheet hides and no request
    // reaches the exchange.
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));

    EXPECT_EQ(m_Open.load(), 0);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(m_byTurboStep, 5);
    EXPECT_TRUE(std::filesystem::is_directory(m_Settings.m_strRecordPath));
    EXPECT_TRUE(std::filesystem::is_directory(m_Settings.m_strSnapshotPath));
    EXPECT_EQ(m_Settings.m_byAlarmTriggerRecord, 0);
    EXPECT_EQ(m_Settings.m_byAlarmAutoSwitch, 1);
    EXPECT_EQ(m_Settings.m_iDynamicDownload, 1);
    EXPECT_EQ(m_Settings.m_bySearchListType, 2);
    EXPECT_EQ(m_Settings.m_wSearchListHdd, 7);
    EXPECT_EQ(m_Settings.m_wSearchListMax, 0x2345);
    // The network file folder was not touched on any page, so its old value survives the apply.
    EXPECT_EQ(m_Settings.m_strNetworkFileDir, "/old");
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
}

TEST_F(SystemDialogTest, RebootSendsItsRequestAndReportsAFailedSend)
{
    auto sheet = Open("K5L1");
    // 8002 is REBOOT on this family; a successful send shows no message.
    QTest::mouseClick(sheet->Button(8002), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_EQ(m_Exchange.m_Sent, std::vector<std::string>{"/Reboot.cgi?Cookie=S1D"});
    EXPECT_TRUE(m_Notifier.Shown().empty());
    m_Exchange.m_iResult = 0;
    QTest::mouseClick(sheet->Button(8002), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    // A failed reboot only reports; m_Open stays 1 and the sheet stays visible.
    EXPECT_EQ(m_Open.load(), 1); // the sheet stays
    EXPECT_TRUE(sheet->isVisible());
    // EXIT sends nothing.
    QTest::mouseClick(sheet->Button(8000), Qt::LeftButton);
    // Still the two reboot requests: EXIT added none but cleared m_Open.
    EXPECT_EQ(m_Exchange.m_Sent.size(), 2u);
    EXPECT_EQ(m_Open.load(), 0);
}

TEST_F(SystemDialogTest, RebootOfADeadDeviceShows4064)
{
    // A port that nothing listens on any more.
    LoopbackListener listener;
    // The port is taken from a listener that is then closed, so connecting to it is expected to
    // fail.
    const uint16_t deadPort = listener.Port();
    listener.Close();
    AppState state;
    // The real channel reads the device address from the global app state; it points at a local
    // object, so the pointer is cleared after the sheet's scope ends.
    g_lpApp = &state;
    state.m_Setting.m_strDeviceAddress = "127.0.0.1";
    state.m_Setting.m_wWebPort = deadPort;
    g_strLocalAddress.Set("127.0.0.1");
    // The session id is cleared so the reboot request is built without a session from an earlier
    // test.
    g_szSessionID.Clear();

    ChannelCommandExchange channel;
    DeviceSession session;
    session.productId = "K3T1";
    const PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep, m_Notifier, channel};
    {
        MySystemDialog sheet(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet.CreateModeless(nullptr);
        QTest::mouseClick(sheet.Button(8002), Qt::LeftButton);
        // A connection that fails shows the same "Send command timeout" as a send that returns 0.
        ASSERT_TRUE(WaitForSheetExchange(sheet));
        EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    }
    g_lpApp = nullptr;
}

TEST_F(SystemDialogTest, WorkersReachTheBarThroughThePageContextUntilTheSheetGoes)
{
    std::shared_ptr<SheetProgressBlock> workerCopy;
    {
        auto sheet = Open("K9P4");
        // The one block: the sheet paints it, its pages' context carries it.
        ASSERT_TRUE(sheet->ProgressBlock());
        // The sheet and its pages' context share one progress block, so a worker only needs the
        // context.
        EXPECT_EQ(sheet->Context().progress, sheet->ProgressBlock());
        workerCopy = sheet->Context().progress;
        // The worker sends start, range 10 and position 4; after join the state is read directly,
        // without the event loop.
        std::thread worker([workerCopy] {
            ASSERT_TRUE(workerCopy->Send(kProgressStart));
            ASSERT_TRUE(workerCopy->Send(kProgressSetRange, 10));
            ASSERT_TRUE(workerCopy->Send(kProgressSetPos, 4));
        });
        worker.join();
        const SheetProgressState s = sheet->ProgressBlock()->State();
        EXPECT_TRUE(s.shown);
        EXPECT_EQ(s.range, 10);
        EXPECT_EQ(s.pos, 4);
        QCoreApplication::processEvents(); // the posted wake lands on the live window and takes the repaint
        // Once the posted wake has been handled on the live window, no repaint is left pending.
        EXPECT_EQ(sheet->ProgressBlock()->TakeRepaint(), SheetRepaint::None);
        sheet->grab();
    }
    // A worker that outlives the sheet: its sends reach nothing and crash nothing.
    EXPECT_FALSE(workerCopy->Send(kProgressSetPos, 5));
    QCoreApplication::processEvents();
}

TEST_F(SystemDialogTest, ScreenshotsOfFamiliesAAndB)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    for (const auto &[product, name] : {std::pair{"K9P2", "setup_sheet_family_a.png"},
                                        std::pair{"K3T1", "setup_sheet_family_b.png"}}) {
        auto sheet = Open(product);
        // The DVR family opens on DVR and the video server on Alarm, since the server's tree has
        // no DVR item.
        sheet->PageTree()->setCurrentItem(ItemOf(*sheet->PageTree(), product == std::string("K9P2") ? "DVR" : "Alarm"));
        // The progress bar at 60 %.
        SheetProgressBlock &progress = *sheet->ProgressBlock();
        progress.Send(kProgressStart);
        progress.Send(kProgressSetRange, 100);
        progress.Send(kProgressSetPos, 60);
        // Lets the sheet paint the bar's new state before the image is grabbed.
        QCoreApplication::processEvents();
        const QImage image = sheet->grab().toImage();
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
        // The caption panel's blue and the bar's green are where the rules put them.
        const PixelRect panel = sheet->Areas().captionPanel;
        // The panel is sampled 3 px inside its bottom-left corner.
        EXPECT_EQ(image.pixelColor(panel.left + 3, panel.bottom - 3), QColor(0, 50, 128));
        const PixelRect bar = sheet->Areas().progress;
        // Both bar samples sit 10 px below its top: the left one must show green, the one 10 px
        // from the right end must show blue.
        EXPECT_EQ(image.pixelColor(bar.left + 10, bar.top + 10), QColor(196, 255, 0));
        EXPECT_EQ(image.pixelColor(bar.right - 10, bar.top + 10), QColor(0, 100, 255));
    }
}

} // namespace
