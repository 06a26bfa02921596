// The device search dialog offscreen, over a scripted transport that answers
// like a set of devices.
#include "connect/device_search_dialog.h"
#include "connect/login_dialog.h"

#include "core/app_state.h"
#include "core/text_table.h"

#include "support/fake_discovery_transport.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Fake = FakeDiscoveryTransport;

// A scripted device: the packet it sends to every search, and the byType of its reply to a request
// sent to its MAC.
struct SimDevice {
    SearchPacket answer;
    int requestResult = 1; // -1: no answer to set-address or reset
};

SearchPacket DeviceAnswer(uint8_t n, uint8_t type)
{
    SearchPacket p;
    p.byType = type;
    p.byMac = {0x00, 0x0e, 0xa1, 0x5c, static_cast<uint8_t>(0x40 + n), static_cast<uint8_t>(0x10 + n)};
    p.byIP = {10, 254, 0, static_cast<uint8_t>(10 + n)};
    p.byMask = {255, 255, 255, 0};
    p.byGateway = {10, 254, 0, 1};
    p.byDns = {10, 254, 0, 2};
    p.wPort = static_cast<uint16_t>(8000 + n);
    return p;
}

// Lets the expected values be plain string literals.
std::string Text(const QString &s)
{
    return s.toStdString();
}

class DeviceSearchDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh AppState for each test, published through g_lpApp and cleared in TearDown.
        m_app = std::make_unique<AppState>();
        g_lpApp = m_app.get();
        // The last connection was to the device whose MAC ends 41:11.
        m_app->m_Setting.m_wLastMac1 = 0x41;
        m_app->m_Setting.m_wLastMac2 = 0x11;
        // Types 83, 50 and 113 are what the list shows as 4CH MPEG4 DVR, Video Server and 4CH
        // NETWORK DVR.
        m_devices = {{DeviceAnswer(0, 83)}, {DeviceAnswer(1, 50)}, {DeviceAnswer(2, 113)}};
        // Answers each packet the transport is given, possibly away from the test thread, so the
        // device list and the record are used under the mutex. A search (byCode 1) gets an answer
        // from every device. Any other request gets one only from the device with the same MAC,
        // only when its requestResult is not negative, and with byType set to that result.
        m_transport->SetResponder([this](const SearchPacket &request) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            std::vector<Fake::Step> steps;
            for (const SimDevice &d : m_devices) {
                if (request.byCode == 1) {
                    steps.push_back(Fake::Datagram(d.answer));
                } else if (request.byMac == d.answer.byMac && d.requestResult >= 0) {
                    SearchPacket a = d.answer;
                    a.byType = static_cast<uint8_t>(d.requestResult);
                    steps.push_back(Fake::Datagram(a));
                }
            }
            return steps;
        });
    }
    void TearDown() override { g_lpApp = nullptr; }

    // The prompt set here counts each call and refuses when m_bConfirm is false; otherwise it
    // hands over the fixture's user and password.
    std::unique_ptr<CDeviceSearchDialog> Open()
    {
        auto dlg = std::make_unique<CDeviceSearchDialog>(nullptr, m_transport);
        dlg->SetCredentialsPrompt([this](std::string &user, std::string &password) {
            ++m_prompts;
            if (!m_bConfirm)
                return false;
            user = m_strUser;
            password = m_strPassword;
            return true;
        });
        return dlg;
    }

    // Shows the dialog and waits for its search to end.
    // The request runs on the dialog's worker: the dialog is disabled (and
    // keeps painting) until its result has been handled on the UI thread.
    static void WaitForRequest(CDeviceSearchDialog &dlg)
    {
        EXPECT_TRUE(dlg.RequestRunning());
        EXPECT_FALSE(dlg.isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.RequestRunning(); }, kUntestedWaitMs));
    }
    std::unique_ptr<CDeviceSearchDialog> OpenAndSearch()
    {
        auto dlg = Open();
        // The spy is attached before show, because showing starts the search and SearchEnded could
        // otherwise be missed.
        QSignalSpy ended(dlg.get(), &CDeviceSearchDialog::SearchEnded);
        dlg->show();
        EXPECT_TRUE(ended.wait(kUntestedWaitMs));
        return dlg;
    }

    // The current item is the selection; the dialog answers it by loading that entry into the
    // edits.
    void SelectRow(CDeviceSearchDialog &dlg, int row)
    {
        dlg.List()->setCurrentItem(dlg.List()->topLevelItem(row));
    }

    // Returns a copy taken under the mutex, since the responder may still be appending.
    std::vector<SearchPacket> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    ScopedTimeScale m_scale {0.1}; // the title's animation step
    std::unique_ptr<AppState> m_app;
    RecordingNotifier m_notifier;
    std::shared_ptr<Fake> m_transport = std::make_shared<Fake>();
    std::mutex m_mutex;
    std::vector<SimDevice> m_devices;
    // Every packet the responder saw, in order; after one search and one request, index 1 is the
    // request.
    std::vector<SearchPacket> m_requests;
    int m_prompts = 0;
    // What the prompt reads: with m_bConfirm false it refuses, and otherwise it hands over the two
    // texts below.
    bool m_bConfirm = true;
    std::string m_strUser = "admin";
    std::string m_strPassword = "secret";
};

} // namespace

TEST_F(DeviceSearchDialogTest, ListFillsNewestFirstAndTheChosenEntryGoesToTheLogin)
{
    auto dlg = OpenAndSearch();
    EXPECT_EQ(Text(dlg->windowTitle()), "Stop_Search");
    EXPECT_FALSE(dlg->Searching());
    QTreeWidget *list = dlg->List();
    // One row per answering device, with fixed headers and column widths.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QStringList headers = {QStringLiteral("IP"), QStringLiteral("MAC"), QStringLiteral("PORT"),
                                 QStringLiteral("DEVICE"), QStringLiteral("PRE USED")};
    const int widths[] = {120, 130, 60, 100, 90};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), headers[c]);
        EXPECT_EQ(list->header()->sectionSize(c), widths[c]);
    }

    // The latest answer is on top; row r shows entry count - r - 1.
    struct Row {
        const char *ip, *mac, *port, *device, *mark;
    } rows[] = {
        {"10.254.0.12", "00:0e:a1:5c:42:12", "8002", "4CH NETWORK DVR", ""},
        {"10.254.0.11", "00:0e:a1:5c:41:11", "8001", "Video Server", "PREVIOUS"},
        {"10.254.0.10", "00:0e:a1:5c:40:10", "8000", "4CH MPEG4 DVR", ""},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QTreeWidgetItem *item = list->topLevelItem(r);
        EXPECT_EQ(Text(item->text(0)), rows[r].ip);
        EXPECT_EQ(Text(item->text(1)), rows[r].mac);
        EXPECT_EQ(Text(item->text(2)), rows[r].port);
        EXPECT_EQ(Text(item->text(3)), rows[r].device);
        EXPECT_EQ(Text(item->text(4)), rows[r].mark);
    }
    // While searching the details follow the last answer; the edits stay off
    // until a row is chosen.
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_IP)->text()), "10.254.0.12");
    EXPECT_FALSE(dlg->Edit(CDeviceSearchDialog::IDC_IP)->isEnabled());
    for (int id : {CDeviceSearchDialog::IDC_SEARCH_AGAIN, CDeviceSearchDialog::IDC_APPLY,
                   CDeviceSearchDialog::IDC_RESET_DEFAULT, CDeviceSearchDialog::IDC_OK})
        EXPECT_TRUE(dlg->Button(id)->isEnabled()) << id;

    // Row 1 shows entry 3 - 1 - 1 = 1, the video server; choosing it fills the six edits with its
    // values and enables the address edit.
    SelectRow(*dlg, 1);
    EXPECT_EQ(dlg->SelectedEntry(), 1);
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_IP)->text()), "10.254.0.11");
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_MAC)->text()), "00:0e:a1:5c:41:11");
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_PORT)->text()), "8001");
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_MASK)->text()), "255.255.255.0");
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_GATEWAY)->text()), "10.254.0.1");
    EXPECT_EQ(Text(dlg->Edit(CDeviceSearchDialog::IDC_DNS)->text()), "10.254.0.2");
    EXPECT_TRUE(dlg->Edit(CDeviceSearchDialog::IDC_IP)->isEnabled());

    // OK ends the dialog and hands the entry over.
    dlg->Button(CDeviceSearchDialog::IDC_OK)->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // The chosen address and web port come from the entry, and m_strChosenMac holds its MAC text.
    const auto chosen = dlg->ChosenDevice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->strIP, "10.254.0.11");
    EXPECT_EQ(chosen->nWebPort, 8001);
    EXPECT_EQ(dlg->m_strChosenMac, "00:0e:a1:5c:41:11");
    EXPECT_TRUE(m_notifier.Shown().empty());
}

TEST_F(DeviceSearchDialogTest, TheChosenDeviceReachesTheLoginWindow)
{
    // What the user does in the modal dialog once its search has ended.
    auto whenSearchEnded = [](std::function<void(CDeviceSearchDialog *)> act) {
        // Queued until the modal loop runs; if the search is still going, the action is hooked to
        // SearchEnded instead.
        QTimer::singleShot(0, [act] {
            auto *dlg = qobject_cast<CDeviceSearchDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            if (!dlg->Searching())
                act(dlg);
            else
                QObject::connect(dlg, &CDeviceSearchDialog::SearchEnded, dlg, [dlg, act] { act(dlg); });
        });
    };

    // The login window's search button runs the dialog modally through its
    // services and takes the chosen address and the detail port.
    class SearchServices : public LoginDialogServices {
    public:
        explicit SearchServices(std::shared_ptr<IDiscoveryTransport> t) : m_transport(std::move(t)) {}
        // No choice gives nullopt; otherwise the result is the address and the port narrowed to 16
        // bits.
        std::optional<FoundDevice> RunDeviceSearch(QWidget *parent) override
        {
            const std::optional<DeviceSearchChoice> choice = RunDeviceSearchDialog(parent, m_transport);
            if (!choice)
                return std::nullopt;
            return FoundDevice{choice->strIP, static_cast<uint16_t>(choice->nWebPort)};
        }

    private:
        std::shared_ptr<IDiscoveryTransport> m_transport;
    } services(m_transport);
    LoginDialog login(nullptr, &services);
    login.m_strServerIP = "127.0.0.1";
    login.m_strPort = "8080";
    whenSearchEnded([](CDeviceSearchDialog *dlg) {
        dlg->List()->setCurrentItem(dlg->List()->topLevelItem(0));
        dlg->Edit(CDeviceSearchDialog::IDC_PORT)->setText(QStringLiteral("81"));
        dlg->Button(CDeviceSearchDialog::IDC_OK)->click();
    });
    login.OnSearchButton();
    EXPECT_EQ(login.m_strServerIP, "10.254.0.12");
    EXPECT_EQ(login.m_strPort, "81");
    EXPECT_EQ(Text(login.Edit(LoginDialog::IDC_SERVER_IP)->text()), "10.254.0.12");
    EXPECT_EQ(Text(login.Edit(LoginDialog::IDC_PORT)->text()), "81");
    EXPECT_EQ(m_app->m_Setting.m_strDeviceAddress, "10.254.0.12");
    EXPECT_EQ(m_app->m_Setting.m_wWebPort, 81);

    // OK without a chosen row hands nothing over.
    whenSearchEnded([](CDeviceSearchDialog *dlg) { dlg->Button(CDeviceSearchDialog::IDC_OK)->click(); });
    EXPECT_FALSE(RunDeviceSearchDialog(nullptr, m_transport));
}

TEST_F(DeviceSearchDialogTest, SearchingStateAndItsStop)
{
    m_transport->BlockWhenIdle(true); // the search waits until it is stopped
    auto dlg = Open();
    QStringList titles;
    // Each animation step sets a new title; five titles are collected, and the fifth starts again
    // at one dot.
    QObject::connect(dlg.get(), &QWidget::windowTitleChanged, [&](const QString &t) { titles << t; });
    dlg->show();
    // The animation step is scaled by m_scale, so five titles arrive quickly.
    QTRY_VERIFY_WITH_TIMEOUT(titles.size() >= 5, kUntestedWaitMs);
    EXPECT_EQ(Text(titles[0]), " Search .");
    EXPECT_EQ(Text(titles[1]), " Search ..");
    EXPECT_EQ(Text(titles[2]), " Search ...");
    EXPECT_EQ(Text(titles[3]), " Search ....");
    EXPECT_EQ(Text(titles[4]), " Search .");
    EXPECT_TRUE(dlg->Searching());
    // While the search runs, the list and these four buttons stay off.
    EXPECT_FALSE(dlg->List()->isEnabled());
    for (int id : {CDeviceSearchDialog::IDC_SEARCH_AGAIN, CDeviceSearchDialog::IDC_APPLY,
                   CDeviceSearchDialog::IDC_RESET_DEFAULT, CDeviceSearchDialog::IDC_OK})
        EXPECT_FALSE(dlg->Button(id)->isEnabled()) << id;
    // The answers already queued reach the list while the search goes on.
    QTRY_COMPARE_WITH_TIMEOUT(dlg->List()->topLevelItemCount(), 3, kUntestedWaitMs);

    // Closing the dialog while the thread waits stops and joins it.
    dlg.reset();
    // The transport's last call is close, made once the search thread was stopped.
    EXPECT_EQ(m_transport->Calls().back(), "close");
}

// Escape and the window's close button end the dialog as a cancel: during the
// search (which is stopped) and after an entry was selected, with no device
// handed over either way.
TEST_F(DeviceSearchDialogTest, EscapeAndTheCloseButtonEndTheSearchWithoutAChoice)
{
    // Each way is tried on a search that is still running and on a finished search with a row
    // chosen; neither hands a device over.
    const std::function<void(CDeviceSearchDialog &)> ways[] = {
        [](CDeviceSearchDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CDeviceSearchDialog &d) { d.close(); },
    };
    for (const auto &end : ways) {
        m_transport->BlockWhenIdle(true);
        auto searching = Open();
        searching->show();
        // Waiting for the first transport call makes sure the end comes in the middle of the
        // search.
        QTRY_VERIFY_WITH_TIMEOUT(searching->Searching() && !m_transport->Calls().empty(), kUntestedWaitMs);
        end(*searching);
        EXPECT_FALSE(searching->isVisible());
        EXPECT_EQ(searching->result(), QDialog::Rejected);
        EXPECT_FALSE(searching->ChosenDevice());
        EXPECT_EQ(m_transport->Calls().back(), "close"); // the search thread was stopped and joined

        // Unblocked, so the second dialog's search ends by itself.
        m_transport->BlockWhenIdle(false);
        auto listed = OpenAndSearch();
        SelectRow(*listed, 1);
        end(*listed);
        EXPECT_EQ(listed->result(), QDialog::Rejected);
        EXPECT_FALSE(listed->ChosenDevice());
    }
}

TEST_F(DeviceSearchDialogTest, SearchAgainStartsOverAndAFailedBindLeavesOnlyOk)
{
    auto dlg = OpenAndSearch();
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 3);
    SelectRow(*dlg, 0);
    {
        std::lock_guard lock(m_mutex);
        // The responder reads the device list from another thread, so the list is shrunk under the
        // mutex.
        m_devices.resize(1);
    }
    QSignalSpy ended(dlg.get(), &CDeviceSearchDialog::SearchEnded);
    dlg->Button(CDeviceSearchDialog::IDC_SEARCH_AGAIN)->click();
    // Searching again drops the selection at once, before any new answer arrives.
    EXPECT_EQ(dlg->SelectedEntry(), -1);
    ASSERT_TRUE(ended.wait(kUntestedWaitMs));
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
    // The only entry is numbered 0 again, because numbering starts over with each search.
    EXPECT_EQ(dlg->Entries().at(0).nNumber, 0);
    EXPECT_EQ(Text(dlg->List()->topLevelItem(0)->text(0)), "10.254.0.10");

    // When the transport cannot be opened, the dialog shows 4006 and ends the search with only OK
    // enabled and the list off.
    m_transport->SetOpenFails(true);
    dlg->Button(CDeviceSearchDialog::IDC_SEARCH_AGAIN)->click();
    ASSERT_TRUE(ended.wait(kUntestedWaitMs));
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{std::string(LoadText(4006))});
    EXPECT_EQ(Text(dlg->windowTitle()), "Stop_Search");
    EXPECT_TRUE(dlg->Button(CDeviceSearchDialog::IDC_OK)->isEnabled());
    EXPECT_FALSE(dlg->Button(CDeviceSearchDialog::IDC_SEARCH_AGAIN)->isEnabled());
    EXPECT_FALSE(dlg->Button(CDeviceSearchDialog::IDC_APPLY)->isEnabled());
    EXPECT_FALSE(dlg->List()->isEnabled());
}

TEST_F(DeviceSearchDialogTest, ApplyAndResetRefuseBeforeSending)
{
    // Rows: 0 = 4CH NETWORK DVR (113), 1 = Video Server, 2 = 4CH MPEG4 DVR.
    struct Case {
        const char *name;
        int row; // -1: none selected
        bool reset;
        int field; // edit id to type into, 0 none
        const char *typed;
        bool confirm;
        const char *user;
        const char *password;
        // How often the credentials prompt must have run: 0 when a check before the prompt
        // refuses.
        int prompts;
        std::string message; // empty: nothing shown
    } cases[] = {
        {"no selection", -1, false, 0, "", true, "admin", "pw", 0, std::string(LoadText(4044))},
        {"no selection, reset", -1, true, 0, "", true, "admin", "pw", 0, std::string(LoadText(4044))},
        {"type 113", 0, false, 0, "", true, "admin", "pw", 0, std::string(LoadText(4036))},
        {"type 113, reset", 0, true, 0, "", true, "admin", "pw", 0, std::string(LoadText(4036))},
        {"bad address", 1, false, CDeviceSearchDialog::IDC_IP, "10.0.0.300", true, "admin", "pw", 0,
         "Server IP \"10.0.0.300\" is not a valid address: give four numbers from 0 to 255 separated by dots."},
        {"port 10000", 1, false, CDeviceSearchDialog::IDC_PORT, "10000", true, "admin", "pw", 0,
         "Web Port \"10000\" is not valid: give a number from 1 to 9999."},
        {"bad gateway", 1, false, CDeviceSearchDialog::IDC_GATEWAY, "10.254.0", true, "admin", "pw", 0,
         "Gateway \"10.254.0\" is not a valid address: give four numbers from 0 to 255 separated by dots."},
        // An address or mask of 0.0.0.0 would put the device out of reach.
        {"address 0.0.0.0", 1, false, CDeviceSearchDialog::IDC_IP, "0.0.0.0", true, "admin", "pw", 0,
         "You should type a valid IP address"},
        {"mask 0.0.0.0", 1, false, CDeviceSearchDialog::IDC_MASK, "0.0.0.0", true, "admin", "pw", 0,
         "You should type a valid net mask"},
        {"blank mask", 1, false, CDeviceSearchDialog::IDC_MASK, "", true, "admin", "pw", 0,
         "Net Mask \"\" is not a valid address: give four numbers from 0 to 255 separated by dots."},
        {"bad mac", 1, false, CDeviceSearchDialog::IDC_MAC, "00:0e:a1", true, "admin", "pw", 0,
         "Mac Address \"00:0e:a1\" is not valid: give six pairs of hexadecimal digits separated by colons."},
        {"cancelled", 1, false, CDeviceSearchDialog::IDC_IP, "10.254.0.99", false, "", "", 1, ""},
        {"empty user", 1, false, CDeviceSearchDialog::IDC_IP, "10.254.0.99", true, "", "pw", 1,
         std::string(LoadText(4080))},
        {"long user", 1, true, 0, "", true, "abcdefghijklmnop", "pw", 1, std::string(LoadText(4080))},
        {"empty password", 1, false, CDeviceSearchDialog::IDC_IP, "10.254.0.99", true, "admin", "", 1,
         std::string(LoadText(4049))},
        {"unchanged", 1, false, 0, "", true, "admin", "pw", 1, std::string(LoadText(4067))},
    };
    // Selection, device type and edit format are checked before the prompt runs (prompts 0); the
    // account and whether anything changed are checked after it (prompts 1). Every case opens a
    // fresh dialog, and none may send anything, start a request or set m_bChosen.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        m_prompts = 0;
        m_bConfirm = c.confirm;
        // The long user has sixteen letters and is refused with 4080, just as an empty user is.
        m_strUser = c.user;
        m_strPassword = c.password;
        auto dlg = OpenAndSearch();
        if (c.row >= 0)
            SelectRow(*dlg, c.row);
        if (c.field)
            dlg->Edit(c.field)->setText(QString::fromUtf8(c.typed));
        // Broadcasts sent so far by the search, compared again after the click.
        const size_t before = m_transport->Broadcasts().size();
        dlg->Button(c.reset ? CDeviceSearchDialog::IDC_RESET_DEFAULT : CDeviceSearchDialog::IDC_APPLY)->click();
        EXPECT_EQ(m_transport->Broadcasts().size(), before); // nothing was sent
        EXPECT_FALSE(dlg->RequestRunning());
        EXPECT_EQ(m_prompts, c.prompts);
        EXPECT_EQ(m_notifier.Shown(), c.message.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.message});
        EXPECT_EQ(dlg->m_bChosen, 0);
    }
}

TEST_F(DeviceSearchDialogTest, ApplyAndResetResults)
{
    struct Case {
        const char *name;
        bool reset;
        int result; // the device's answer; -1 none
        bool openFails;
        int message;
        // Whether the chosen address and port take the values of the request; when they do not,
        // they stay empty and 80.
        bool chosenCopied;
    } cases[] = {
        {"set ok", false, 1, false, 4005, true},
        {"set wrong account", false, 0, false, 4081, true},
        {"set not static", false, 2, false, 4102, true},
        {"set failed", false, 7, false, 4004, true},
        {"set no answer", false, -1, false, 4064, true},
        {"set socket", false, 1, true, 4014, true},
        {"reset ok", true, 1, false, 4062, false},
        {"reset wrong account", true, 0, false, 4081, false},
        {"reset not static", true, 2, false, 4102, false},
        {"reset failed", true, 7, false, 4061, false},
        {"reset no answer", true, -1, false, 4064, true},
        {"reset socket", true, 1, true, 4014, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        {
            std::lock_guard lock(m_mutex);
            // Device 1 now replies with byType equal to the case's result, or not at all for -1.
            m_devices[1].requestResult = c.result;
            m_requests.clear();
        }
        // Open must succeed for the search itself; the failure is switched on only for the
        // request.
        m_transport->SetOpenFails(false);
        auto dlg = OpenAndSearch();
        SelectRow(*dlg, 1); // the video server 10.254.0.11
        if (!c.reset) {
            dlg->Edit(CDeviceSearchDialog::IDC_IP)->setText(QStringLiteral("10.254.0.77"));
            dlg->Edit(CDeviceSearchDialog::IDC_PORT)->setText(QStringLiteral("8080"));
            dlg->Edit(CDeviceSearchDialog::IDC_GATEWAY)->setText(QStringLiteral("0.0.0.0")); // no gateway
        }
        m_transport->SetOpenFails(c.openFails);
        // Set and reset differ only in their texts for success and failure: 4005 and 4004 for a
        // set, 4062 and 4061 for a reset. A wrong account, a non-static device, no answer and no
        // socket give the same text either way.
        dlg->Button(c.reset ? CDeviceSearchDialog::IDC_RESET_DEFAULT : CDeviceSearchDialog::IDC_APPLY)->click();
        WaitForRequest(*dlg);
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{std::string(LoadText(c.message))});
        // m_bChosen turns to 1 after every request, whether or not it was answered.
        EXPECT_EQ(dlg->m_bChosen, 1);
        // A reset that got an answer leaves the chosen address empty and the port at 80. A set, or
        // a reset with no answer or no socket, copies the address and port it would send.
        EXPECT_EQ(dlg->m_strChosenIP, c.chosenCopied ? (c.reset ? "10.254.0.11" : "10.254.0.77") : "");
        EXPECT_EQ(dlg->m_nChosenPort, c.chosenCopied ? (c.reset ? 8001 : 8080) : 80);
        // The dialog is enabled again once the worker's result has been handled.
        EXPECT_TRUE(dlg->isEnabled());

        const auto requests = Requests();
        if (c.openFails) {
            EXPECT_EQ(requests.size(), 1u); // the search only: the request was not sent
            continue;
        }
        ASSERT_EQ(requests.size(), 2u);
        // The request goes to the entry's MAC with the prompted account. A set sends the typed
        // address, port and gateway with the listed mask and DNS; a reset sends the listed values
        // as they are.
        const SearchPacket &r = requests[1];
        EXPECT_EQ(r.strCommand, c.reset ? "QX_RESET" : "QX_SET_IP");
        // byCode 2 is a set and 3 is a reset, while the search used 1.
        EXPECT_EQ(r.byCode, c.reset ? 3 : 2);
        EXPECT_EQ(FormatMacText(r.byMac), "00:0e:a1:5c:41:11");
        EXPECT_EQ(r.strUser, "admin");
        EXPECT_EQ(r.strPassword, "secret");
        EXPECT_EQ(FormatDottedText(r.byIP), c.reset ? "10.254.0.11" : "10.254.0.77");
        EXPECT_EQ(FormatDottedText(r.byMask), "255.255.255.0");
        EXPECT_EQ(FormatDottedText(r.byGateway), c.reset ? "10.254.0.1" : "0.0.0.0");
        EXPECT_EQ(FormatDottedText(r.byDns), "10.254.0.2");
        EXPECT_EQ(r.wPort, c.reset ? 8001 : 8080);
    }
}

TEST_F(DeviceSearchDialogTest, ResetOfAnUnlistedTypeIsAVideoServer)
{
    // Type 100 is not one of the named types; it is listed as Video Server, and its reset succeeds
    // with 4062.
    m_devices = {{DeviceAnswer(5, 100)}};
    auto dlg = OpenAndSearch();
    EXPECT_EQ(Text(dlg->List()->topLevelItem(0)->text(3)), "Video Server");
    SelectRow(*dlg, 0);
    dlg->Button(CDeviceSearchDialog::IDC_RESET_DEFAULT)->click();
    WaitForRequest(*dlg);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{std::string(LoadText(4062))});
}

TEST(ConfirmAuthorityDialog, TakesFifteenCharactersAndHidesThePassword)
{
    CConfirmAuthorityDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Confirm Authority"));
    QLineEdit *user = dlg.Edit(CConfirmAuthorityDialog::IDC_USER);
    QLineEdit *password = dlg.Edit(CConfirmAuthorityDialog::IDC_PASSWORD);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    dlg.show();
    QTest::keyClicks(user, QStringLiteral("admin"));
    // Nineteen characters are typed; the edit keeps the first fifteen.
    QTest::keyClicks(password, QStringLiteral("0123456789abcdefXYZ"));
    EXPECT_EQ(password->text(), QStringLiteral("0123456789abcde"));
    // accept copies both edits into m_strConfirmUser and m_strConfirmPassword.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strConfirmUser, "admin");
    EXPECT_EQ(dlg.m_strConfirmPassword, "0123456789abcde");
}
