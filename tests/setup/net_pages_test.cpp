// The FTP, Mail, Account, Server time and Peripheral pages in a sheet built
// over the test's own page context: opened with section images, changed
// through their widgets offscreen, APPLY, and the exact requests and bodies in
// the simulated device's log (refusals are the device's); the limits and
// refused inputs; a screenshot of each.
#include "setup/system_dialog.h"

#include "net/sys_cfg.h"
#include "platform/bytes.h"
#include "net/sys_cfg_sections.h"
#include "setup/pages/account_page.h"
#include "setup/pages/ftp_page.h"
#include "setup/pages/mail_page.h"
#include "setup/pages/peripheral_page.h"
#include "setup/pages/server_time_config_page.h"

#include "setup/sim_section_exchange.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/sheet_exchange_wait.h"
#include "support/sheet_parts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Sent = SimSectionExchange::Sent;

// Gives the request target of one recorded send, so it can be compared with strings such as
// "/SetSysCfg.cgi?Option=FTP&Cookie=S1D".
std::string Target(const Sent &s)
{
    return s.target;
}

// Copies only the characters, with no terminator and no bounds check, so the caller must keep at +
// text.size() inside the image. Writing a short text over a longer one leaves the old tail in
// place, which is why the expected images below zero a field's full width before writing.
void PutText(std::span<uint8_t> image, size_t at, std::string_view text)
{
    std::memcpy(image.data() + at, text.data(), text.size());
}

// Every test starts with m_Sections holding a network section from StoreLeavableNetwork. Each
// Store() helper below resets m_Sections and calls it again, because the sheet opens on the
// Network page and must be able to leave it.
class NetPagesTest : public SimSheetTest {
protected:
    NetPagesTest() { StoreLeavableNetwork(m_Sections); }

    // Each call builds a new DeviceSession and a new sheet. The tests vary the product and
    // firmware because the Mail page splits the sender address differently for each pair. Sends
    // whose target holds one of the two m_Unrecorded options are left out of m_Sent, so the counts
    // checked here see only the page under test.
    std::unique_ptr<MySystemDialog> Open(const std::string &product, const std::string &firmware = "1000")
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = firmware;
        // The sheet's start page (Network) has its own sender and test.
        m_Exchange.m_Unrecorded = {"Option=IP&", "Option=PPPOE&"};
        return OpenSheet(session);
    }
    // Fails the test if the sheet will not switch to the page. The static_cast is unchecked, so P
    // must be the real class of the page with that id.
    template <class P> P &Show(MySystemDialog &sheet, SetupPage id)
    {
        auto *page = sheet.Page(id);
        EXPECT_TRUE(sheet.SetActivePage(page));
        return static_cast<P &>(*page);
    }
    // Clicks button 8001 and waits until the sheet's exchange with the simulated device ends. An
    // ASSERT in a void helper only returns from the helper; the calling test keeps running with
    // the failure recorded.
    void Apply(MySystemDialog &sheet)
    {
        sheet.Button(8001)->click();
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }
    // Lists the targets in the order they were sent, so the multi-section cases check order as
    // well as content.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> t;
        for (const Sent &s : m_Exchange.m_Sent)
            t.push_back(Target(s));
        return t;
    }
    // Selecting all first makes the typed text replace the old text. An empty string sends Delete
    // to clear the selection, because keyClicks with no text would leave it. Keys go through the
    // edit's own validator and length limit, so every cut or dropped character the tests expect
    // comes from the widget itself.
    static void Type(QLineEdit *edit, const std::string &text)
    {
        edit->selectAll();
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // Writes into an artifacts folder one level above the executable's directory and creates it if
    // needed. processEvents runs pending layout and paint events before the grab. The EXPECT fails
    // if the PNG cannot be written.
    void Screenshot(MySystemDialog &sheet, const char *name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.grab().toImage().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }

};

// ---- FTP ----

TEST_F(NetPagesTest, FtpPageSendsTheChangedFieldsAndRefusesBadPorts)
{
    using F = SysCfgFTP;
    // Fills the FTP section again for each case and returns a copy, because the lambda's deduced
    // return type is the array and not a reference. That copy is the baseline, even though the
    // sheet writes into m_Sections during APPLY.
    const auto stored = [this] {
        m_Sections.m_SysCfgFTP.fill(0);
        auto &ftp = m_Sections.m_SysCfgFTP;
        ftp[0] = 0x5A; // an unnamed byte that must come back as it was
        PutText(ftp, F::kServerAt, "ftp.example.org");
        PutText(ftp, F::kUserAt, "uploader");
        PutText(ftp, F::kPasswordAt, "secret");
        PutText(ftp, F::kDirectoryAt, std::string(32, 'd')); // no terminator: shown empty, kept
        // The port is stored little-endian in two bytes. The page shows it as "21", as checked
        // below.
        PutLe16(ftp.data() + F::kPortAt, 21);
        return ftp;
    };
    // Each row names the edit to type into (by object name), the text typed, the expected field
    // writes and port, the messages shown while typing, and whether APPLY sends anything.
    struct Case {
        const char *name;
        const char *edit; // object name of the edit typed into
        std::string typed;
        std::vector<std::pair<size_t, std::string>> expectTexts; // field writes, zero-filled to their width
        int expectPort;                                         // -1: as stored
        std::vector<std::string> messages;
        bool sent;
    } cases[] = {
        {"nothing changed", nullptr, "", {}, -1, {}, false},
        {"port only", "Port", "2121", {}, 2121, {}, true},
        {"port 0", "Port", "0", {}, -1, {"Port number is wrong"}, false},
        {"port above 65535", "Port", "65536", {}, -1, {"Port number is wrong"}, false},
        {"letters in the port are dropped", "Port", "8a0", {}, 80, {}, true},
        {"server", "Server", "files.example.net", {{F::kServerAt, "files.example.net"}}, -1, {}, true},
        {"server cut at 31", "Server", std::string(40, 's'), {{F::kServerAt, std::string(31, 's')}}, -1, {}, true},
        {"user cut at 15", "UserName", std::string(20, 'u'), {{F::kUserAt, std::string(15, 'u')}}, -1, {}, true},
        {"password cut at 15", "Password", std::string(20, 'p'), {{F::kPasswordAt, std::string(15, 'p')}}, -1, {}, true},
        {"directory", "Directory", "up", {{F::kDirectoryAt, "up"}}, -1, {}, true},
        {"user emptied", "UserName", "", {{F::kUserAt, ""}}, -1, {}, true},
    };
    // Every case clears the send log and the notifier and opens a fresh sheet on the same stored
    // image, so no case sees another case's edits.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = stored();
        m_Exchange.m_Sent.clear();
        m_Notifier.Clear();
        auto sheet = Open("K9P2");
        auto &page = Show<FTPPropertyPage>(*sheet, SetupPage::Ftp);
        EXPECT_EQ(page.ServerEdit()->text(), QStringLiteral("ftp.example.org"));
        // The directory field holds 32 'd' bytes with no terminator, so it shows empty. The body
        // check below proves those bytes go back unchanged unless the directory is typed into.
        EXPECT_EQ(page.DirectoryEdit()->text(), QString());
        EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("21"));
        EXPECT_EQ(page.PasswordEdit()->echoMode(), QLineEdit::Password);
        // The "nothing changed" row has no edit name, so nothing is typed and APPLY must send
        // nothing.
        if (c.edit)
            Type(page.Window()->findChild<QLineEdit *>(QString::fromUtf8(c.edit)), c.typed);
        // Messages are checked before APPLY, so a port refusal happens while typing. Ports 0 and
        // 65536 are both refused with the same text.
        EXPECT_EQ(m_Notifier.Shown(), c.messages);
        if (!c.messages.empty()) {
            // After a refused port the edit shows the stored 21 again. That is why those rows
            // expect no send: the page holds no change.
            EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("21"));
        }
        Apply(*sheet);
        // Each expected field is zeroed over its full width and then written: 32 bytes for server
        // and directory, 16 for the others. For "server cut at 31", 32 bytes are cleared and 31
        // 's' written, so the last byte stays 0 as a terminator.
        auto expected = before;
        for (const auto &[at, text] : c.expectTexts) {
            const size_t width = at == F::kServerAt || at == F::kDirectoryAt ? 32 : 16;
            std::memset(expected.data() + at, 0, width);
            PutText(expected, at, text);
        }
        // For "letters in the port are dropped", typing "8a0" leaves "80", which is stored here as
        // the little-endian value 80.
        if (c.expectPort >= 0)
            PutLe16(expected.data() + F::kPortAt, static_cast<uint16_t>(c.expectPort));
        // Unchanged or refused input must produce no request at all, even though APPLY was
        // clicked.
        if (!c.sent) {
            EXPECT_TRUE(m_Exchange.m_Sent.empty());
            continue;
        }
        ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
        EXPECT_EQ(Target(m_Exchange.m_Sent[0]), "/SetSysCfg.cgi?Option=FTP&Cookie=S1D");
        // The whole section is compared, so byte 0 (0x5A) and every byte the page does not edit
        // must come back exactly as stored.
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

// An empty port is not refused while typing, but it blocks leaving the page. A refusal from the
// device still leaves the sheet's own copy holding the new port.
TEST_F(NetPagesTest, FtpPageKeepsAnEmptyPortAndReportsARefusedSend)
{
    auto sheet = Open("K9P2");
    auto &page = Show<FTPPropertyPage>(*sheet, SetupPage::Ftp);
    Type(page.PortEdit(), "");
    // Switching away is refused and the notifier shows the message. Once a valid port is typed,
    // the same switch succeeds.
    EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"You should type the port number"});
    Type(page.PortEdit(), "990");
    EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    m_Notifier.Clear();
    // The simulated device is told to refuse the FTP section with status 500. The single send
    // still reaches the log, and the sheet reports the failure.
    m_Exchange.Control("refuse FTP 500");
    Apply(*sheet);
    ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
    EXPECT_EQ(GetLe16(m_Sections.m_SysCfgFTP.data() + SysCfgFTP::kPortAt), 990); // the copy keeps the new value
    // Returns to the FTP page so the screenshot shows it and not the Mail page.
    sheet->SetActivePage(sheet->Page(SetupPage::Ftp));
    Screenshot(*sheet, "setup_page_ftp.png");
}

// ---- Mail ----

TEST(MailAddressTest, ConvertsBetweenShownAndStoredForms)
{
    // Mode 0 turns a shown address into the stored form: the part before '@' becomes the name, and
    // the address goes in angle brackets. With no '@' or an empty name, only the brackets are
    // added ("abc" gives "<abc>"). Mode 1 takes the text after the first '<' up to the last '>',
    // so "<a>b>" gives "a>b". Each row expects a return of 1.
    const std::tuple<const char *, int, const char *> cases[] = {
        {"kim@example.org", 0, "kim <kim@example.org>"},
        {"abc", 0, "<abc>"},
        {"@x.y", 0, "<@x.y>"},
        {"", 0, "<>"},
        {"kim <kim@example.org>", 1, "kim@example.org"},
        {"<abc>", 1, "abc"},
        {"<>", 1, ""},
        {"<a>b>", 1, "a>b"},
        {"name <open", 1, "open"}, // no closing bracket: the rest of the text
        {"plain", 1, "plain"},     // no bracket at all: as it is
    };
    // Works on a copy, because ConvertMailAddress rewrites its string argument in place.
    for (const auto &[in, mode, out] : cases) {
        std::string text = in;
        EXPECT_EQ(ConvertMailAddress(text, mode), 1);
        EXPECT_EQ(text, out) << in << " mode " << mode;
    }
}

// Plays the recipient editor: types `address` and clicks OK (or CANCEL).
ScriptedModalRunner EditorTyping(std::string address, bool ok = true, bool *stayedOpen = nullptr)
{
    // The address and flags are captured by value, but stayedOpen is a pointer, so the caller's
    // bool must outlive the runner's use. CANCEL is played by reject() and returns before OK is
    // touched.
    return ScriptedModalRunner([address, ok, stayedOpen](QDialog &dialog) {
        auto &editor = static_cast<CMailAccountEditDlg &>(dialog);
        editor.AddressEdit()->setText(QString::fromStdString(address));
        if (!ok) {
            editor.reject();
            return;
        }
        editor.OkButton()->click();
        // Open with result 0 after OK means the dialog refused the address and did not accept
        // itself.
        if (stayedOpen)
            *stayedOpen = editor.isVisible() && editor.result() == 0;
    });
}

class MailPageTest : public NetPagesTest {
protected:
    using S = SysCfgSMTP;
    // Resets every section, then stores an authentication byte of 2 (shown as Verify Yes), texts
    // in each field and one recipient. The SYSTEM section gets a marked byte 0 and a title, so a
    // SYSTEM send can be checked byte for byte.
    void Store()
    {
        m_Sections = {};
        StoreLeavableNetwork(m_Sections);
        auto &smtp = m_Sections.m_SysCfgSMTP;
        smtp[S::kAuthAt] = 2;
        PutText(smtp, S::kMailServerAt, "smtp.example.org");
        PutText(smtp, S::kSenderAt, "alarm@cam.org");
        PutText(smtp, S::kLoginUserAt, "mailer");
        PutText(smtp, S::kLoginPasswordAt, "pw");
        PutText(smtp, S::kRecipientsAt, "ops <ops@example.org>");
        PutText(smtp, S::kDomainAt, std::string(47, 'D')); // the DDNS domain behind the last slot
        m_Sections.m_SysCfgSYSTEM[0] = 0x11;
        PutText(m_Sections.m_SysCfgSYSTEM, SysCfgSYSTEM::kTitleAt, "TITLE");
    }
    // The three SetSysCfg targets that a Mail APPLY may send, compared in order through Targets().
    const std::string kSmtp = "/SetSysCfg.cgi?Option=SMTP&Cookie=S1D";
    const std::string kSntp = "/SetSysCfg.cgi?Option=SNTP&Cookie=S1D";
    const std::string kSystem = "/SetSysCfg.cgi?Option=SYSTEM&Cookie=S1D";
};

TEST_F(MailPageTest, SenderAddressIsSplitByFirmwareAndComesBackWhole)
{
    // The typed address is one character over the widest the page allows. The cases show where the
    // cut lands for each product and firmware.
    const std::string a42 = "alarm.notifications.from.camera@example.com"; // 43: cut to 42
    ASSERT_EQ(a42.size(), 43u);
    // On K9P2 1027 and K3T1 1003 the edit keeps 42 characters and APPLY sends a second section. On
    // K9P2 1026 the edit keeps 15 and only SMTP is sent. The 11-character address on K3T1 1002
    // fits in 15 and also needs only SMTP.
    struct Case {
        const char *product, *firmware;
        std::string typed;
        std::string shown; // after the cut while typing
        std::vector<std::string> targets;
    } cases[] = {
        {"K9P2", "1027", a42, a42.substr(0, 42), {kSmtp, kSntp}},
        {"K9P2", "1026", a42, a42.substr(0, 15), {kSmtp}},
        {"K3T1", "1003", a42, a42.substr(0, 42), {kSmtp, kSystem}},
        {"K3T1", "1002", "short@x.org", "short@x.org", {kSmtp}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.firmware);
        Store();
        m_Exchange.m_Sent.clear();
        // The whole sections struct is copied before the sheet opens, because APPLY writes the new
        // values into m_Sections.
        const auto before = m_Sections;
        {
            // The sheet lives only inside this block, so it is destroyed before the log is
            // checked.
            auto sheet = Open(c.product, c.firmware);
            auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
            EXPECT_EQ(page.SenderEdit()->text(), QStringLiteral("alarm@cam.org"));
            Type(page.SenderEdit(), c.typed);
            EXPECT_EQ(page.SenderEdit()->text().toStdString(), c.shown);
            Apply(*sheet);
        }
        ASSERT_EQ(Targets(), c.targets);
        auto smtp = before.m_SysCfgSMTP;
        // The SMTP sender field always holds the first 15 characters, zero-filled to kSenderBytes.
        // For the 42-character address, 15 go here and 27 go to the second section.
        std::memset(smtp.data() + S::kSenderAt, 0, S::kSenderBytes);
        PutText(smtp, S::kSenderAt, c.shown.substr(0, 15));
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(smtp.begin(), smtp.end()));
        if (c.targets.size() == 2) {
            const bool sntp = c.targets[1] == kSntp;
            auto image = sntp ? std::vector<uint8_t>(before.m_SysCfgSNTP.begin(), before.m_SysCfgSNTP.end())
                              : std::vector<uint8_t>(before.m_SysCfgSYSTEM.begin(), before.m_SysCfgSYSTEM.end());
            // The remainder goes to the SNTP text field or the SYSTEM continuation field, cleared
            // over its full width first. For the SYSTEM case that also covers the stored "TITLE".
            const size_t at = sntp ? SysCfgSNTP::kTextAt : SysCfgSYSTEM::kContinuationAt;
            const size_t bytes = sntp ? SysCfgSNTP::kTextBytes : SysCfgSYSTEM::kContinuationBytes;
            std::memset(image.data() + at, 0, bytes); // on the video server this clears the title too
            PutText(image, at, c.shown.substr(15));
            EXPECT_EQ(m_Exchange.m_Sent[1].body, image);
            // Reopened, the page shows the whole address.
            auto again = Open(c.product, c.firmware);
            // Showing all 42 characters again requires the sheet's copy to hold both parts after
            // APPLY, since the reopened sheet reads only m_Sections.
            EXPECT_EQ(Show<MailPropertyPage>(*again, SetupPage::Mail).SenderEdit()->text().toStdString(), c.shown);
        }
    }
}

TEST_F(MailPageTest, VerifyServerAndLoginChangesSendSmtpAlone)
{
    // An empty expect function marks a case where APPLY must send nothing. Otherwise it edits a
    // copy of the stored SMTP image into the expected body.
    struct Case {
        const char *name;
        std::function<void(MailPropertyPage &)> change;
        std::function<void(std::array<uint8_t, kSysCfgSMTPBytes> &)> expect; // empty: nothing sent
    } cases[] = {
        {"nothing", [](MailPropertyPage &) {}, nullptr},
        {"verify No keeps the login texts",
         [](MailPropertyPage &p) {
             // Choosing No disables the login edits but keeps their text. The expected body
             // changes only the authentication byte to 0, so the stored user and password bytes
             // are sent unchanged.
             p.VerifyNo()->click();
             EXPECT_FALSE(p.UserEdit()->isEnabled());
             EXPECT_EQ(p.UserEdit()->text(), QStringLiteral("mailer"));
         },
         [](auto &smtp) { smtp[S::kAuthAt] = 0; }},
        {"server cut at 63", [](MailPropertyPage &p) { Type(p.ServerEdit(), std::string(70, 'm')); },
         [](auto &smtp) { PutText(smtp, S::kMailServerAt, std::string(63, 'm')); }},
        {"login user and password cut at 31",
         [](MailPropertyPage &p) {
             Type(p.UserEdit(), std::string(40, 'u'));
             Type(p.PasswordEdit(), "new");
         },
         [](auto &smtp) {
             PutText(smtp, S::kLoginUserAt, std::string(31, 'u'));
             // "new" overwrites the stored "pw" and its terminator, so the 0 is written explicitly
             // to show the field still ends there.
             PutText(smtp, S::kLoginPasswordAt, std::string("new\0", 4));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Store();
        m_Exchange.m_Sent.clear();
        const auto before = m_Sections.m_SysCfgSMTP;
        // Firmware 1027 on K9P2 splits long senders, but these cases leave the sender alone, so
        // only SMTP may be sent.
        auto sheet = Open("K9P2", "1027");
        auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
        EXPECT_TRUE(page.VerifyYes()->isChecked());
        EXPECT_TRUE(page.UserEdit()->isEnabled());
        c.change(page);
        Apply(*sheet);
        if (!c.expect) {
            EXPECT_TRUE(m_Exchange.m_Sent.empty());
            continue;
        }
        ASSERT_EQ(Targets(), std::vector<std::string>{kSmtp});
        auto smtp = before;
        c.expect(smtp);
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(smtp.begin(), smtp.end()));
    }
}

TEST_F(MailPageTest, RecipientsAreStoredInTheirSlotsAndOverlongOnesRefused)
{
    Store();
    const auto before = m_Sections.m_SysCfgSMTP;
    auto sheet = Open("K9P2", "1027");
    auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
    EXPECT_EQ(page.Recipients(), std::vector<std::string>{"ops@example.org"});

    // DELETE and EDIT without a selection.
    page.OnDeleteMailAccount();
    page.OnEditMailAccount();
    // DELETE and EDIT with no row selected each show their own message, in call order, and open no
    // editor.
    EXPECT_EQ(m_Notifier.Shown(), (std::vector<std::string>{
                                      "You should select a email address before press delete button",
                                      "You should select a email address before press edit button"}));
    m_Notifier.Clear();

    // An address whose stored form is longer than 47 characters: refused, the editor stays open.
    const std::string longName = std::string(20, 'n') + "@" + std::string(10, 'h'); // stored: 20 + 2 + 31 + 1 = 54
    bool stayed = false;
    auto refused = EditorTyping(longName, true, &stayed);
    page.SetModalRunner(refused);
    page.OnAddMailAccount();
    // The editor's OK refuses the address and stays open, and the list keeps its single row.
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"The mail address is too long"});
    EXPECT_EQ(page.Recipients().size(), 1u);
    m_Notifier.Clear();
    // The longest that fits: "<" + 45 + ">" = 47.
    const std::string fits = std::string(45, 'f');
    // A new runner is set before each add, because each runner plays one dialog.
    for (const std::string &address : {std::string("abc"), std::string("@x.y"), fits}) {
        auto runner = EditorTyping(address);
        page.SetModalRunner(runner);
        page.OnAddMailAccount();
    }
    EXPECT_EQ(page.Recipients(), (std::vector<std::string>{"ops@example.org", "abc", "@x.y", fits}));
    // Four recipients are the limit. The editor is never run for a fifth, and only the limit
    // message is shown.
    auto fifth = EditorTyping("x@y.z");
    page.SetModalRunner(fifth);
    page.OnAddMailAccount();
    EXPECT_EQ(fifth.Runs(), 0);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Max email account number is 4"});

    // Edit the first to an empty address: stored as "<>".
    page.RecipientList()->setCurrentItem(page.RecipientList()->topLevelItem(0));
    auto emptied = EditorTyping("");
    page.SetModalRunner(emptied);
    page.OnEditMailAccount();
    EXPECT_EQ(page.Recipients().front(), "");
    Screenshot(*sheet, "setup_page_mail.png");
    Apply(*sheet);

    ASSERT_EQ(Targets(), std::vector<std::string>{kSmtp});
    auto smtp = before;
    // Slot i starts at kRecipientsAt + 48 * i and is zeroed over 48 bytes before its stored form
    // is written. The first slot gets "<>" for the emptied address.
    const char *stored[] = {"<>", "<abc>", "<@x.y>", nullptr};
    const std::string fitsStored = "<" + fits + ">";
    for (size_t i = 0; i < 4; ++i) {
        std::memset(smtp.data() + S::kRecipientsAt + 48 * i, 0, 48);
        PutText(smtp, S::kRecipientsAt + 48 * i, stored[i] ? std::string(stored[i]) : fitsStored);
    }
    // Byte for byte: the DDNS domain behind the last slot is untouched.
    EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(smtp.begin(), smtp.end()));
    // The fourth slot's last byte is its terminator. The 47-character stored form ends just before
    // it, and the domain bytes after it are part of the compared body.
    EXPECT_EQ(smtp[S::kRecipientsAt + 48 * 4 - 1], 0);
    // Reloaded, the empty recipient shows as an empty row.
    auto again = Open("K9P2", "1027");
    // "<>" is read back as an empty shown address, so the emptied row survives a reload.
    EXPECT_EQ(Show<MailPropertyPage>(*again, SetupPage::Mail).Recipients(),
              (std::vector<std::string>{"", "abc", "@x.y", fits}));
}

// The 32-character sender is longer than 15, so firmware 1027 needs SMTP and then SNTP. A refused
// SMTP stops the send before SNTP.
TEST_F(MailPageTest, ARefusedSectionEndsTheSender)
{
    Store();
    auto sheet = Open("K9P2", "1027");
    auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
    Type(page.SenderEdit(), "a.rather.long.sender@example.org");
    m_Exchange.Control("refuse SMTP 500");
    Apply(*sheet);
    EXPECT_EQ(Targets(), std::vector<std::string>{kSmtp}); // SNTP not sent
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}

// ---- Account ----

TEST(AccountTableTest, AddEditDeleteDecisions)
{
    using K = SysCfgSECURE;
    // Only row 0 is used: "Kim" with login record bit 0 set and a stored maximum of 4.
    std::array<uint8_t, kSysCfgSECUREBytes> secure{};
    PutText(secure, K::kNamesAt, "Kim");
    PutText(secure, K::kPasswordsAt, "pw");
    secure[K::kLoginRecordAt] = 0b00001;
    secure[K::kMaxAccountsAt] = 4;
    AccountTable t = AccountTableFromSecure(secure);
    ASSERT_EQ(t.rows, 1);
    EXPECT_EQ(t.maxUsers, 4);
    const std::string n15(15, 'n'), n16(16, 'n');
    // Each add row gives name, password, level index, life-time index, login index and maximum,
    // with the expected return. 4002 covers empty or 16-character names and passwords, negative
    // indices and a full table. 4118 is an exact duplicate name.
    struct Case {
        const char *name, *password;
        int level, life, login;
        uint32_t max;
        int expect;
    } adds[] = {
        {"", "p", 0, 0, 0, 5, 4002},         {"a", "", 0, 0, 0, 5, 4002},     {"a", "p", -1, 0, 0, 5, 4002},
        {"a", "p", 0, -1, 0, 5, 4002},       {"a", "p", 0, 0, -1, 5, 4002},   {n16.c_str(), "p", 0, 0, 0, 5, 4002},
        {"a", "0123456789abcdef", 0, 0, 0, 5, 4002},
        {"Kim", "p", 0, 0, 0, 5, 4118},      {"kim", "p", 1, 4, 1, 5, 0}, // names differ in case: allowed
        {n15.c_str(), "p", 2, 5, 0, 5, 0},   {"x", "p", 3, 2, 0, 3, 4002}, // maximum 3 reached
    };
    // Adds are applied one after another to the same table, so the last row fails because three
    // rows already exist and its maximum is 3.
    for (const Case &c : adds)
        EXPECT_EQ(AddAccount(t, c.name, c.password, c.level, c.life, c.login, c.max), c.expect) << c.name;
    ASSERT_EQ(t.rows, 3);
    // Row 1 was added with level index 1 and life index 4, which store 20 and 1440. Row 2's life
    // index 5 stores -1.
    EXPECT_EQ(t.entries[1].level, 20);
    EXPECT_EQ(t.entries[1].lifeTime, 1440);
    EXPECT_EQ(t.entries[2].lifeTime, -1);
    // Editing uses other codes than adding: 4118 for a name held by another row, and 4022 for an
    // empty or 16-character password.
    EXPECT_EQ(EditAccount(t, 1, "Kim", "p", 0, 0, 0, false), 4118);
    EXPECT_EQ(EditAccount(t, 1, "kim", "", 0, 0, 0, false), 4022);
    EXPECT_EQ(EditAccount(t, 1, "kim", n16, 0, 0, 0, false), 4022);
    // The final true makes the edit keep the stored level while name, password, life time and
    // login flag change.
    EXPECT_EQ(EditAccount(t, 1, "kim2", "q", 0, 3, 1, true), 0);
    EXPECT_EQ(t.entries[1].level, 20); // own account: the level stays
    // The name given with a delete is compared with the row's name regardless of case. "KIM2"
    // matches row 1's "kim2", so 4069 refuses it.
    EXPECT_EQ(DeleteAccount(t, 1, "KIM2"), 4069);
    // Deleting row 0 with "kim2" given succeeds because row 0 is "Kim".
    EXPECT_EQ(DeleteAccount(t, 0, "kim2"), 0); // later rows move up with their login flags
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.entries[0].name, "kim2");
    EXPECT_EQ(t.entries[0].loginRecord, 1);
    EXPECT_EQ(t.entries[1].name, n15);
    // The freed last slot is marked unused after the rows move up.
    EXPECT_EQ(t.entries[2].used, 0);
    // Texts of the list.
    EXPECT_EQ(LifeTimeCellText(5), "5 MIN");
    EXPECT_EQ(LifeTimeCellText(1440), "1 DAY");
    EXPECT_EQ(LifeTimeIndexText(0), "1  MIN");
    EXPECT_EQ(LifeTimeIndexText(2), "10 MIN");
    EXPECT_EQ(LevelText(7), "SUPERVISOR");
}

TEST(AccountTableTest, OverlongEntriesStayInsideTheirFields)
{
    using K = SysCfgSECURE;
    // Filling with 0xEE makes any byte written outside the name, password and level fields show
    // up.
    std::array<uint8_t, kSysCfgSECUREBytes> secure;
    secure.fill(0xEE);
    AccountTable t;
    t.rows = 5;
    for (auto &e : t.entries)
        e = UserAccountSlot{1, 30, -1, std::string(40, 'N'), std::string(40, 'P'), 0};
    // Five used rows with 40-character names and passwords are written with a count of 5.
    ASSERT_TRUE(WriteAccountTable(t, true, 5, secure));
    for (size_t i = 0; i < 5; ++i) {
        // Each 16-byte name and password field keeps 15 characters plus a terminator, so the text
        // never runs into the next slot.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(secure.data() + K::kNamesAt + 16 * i), 16),
                  std::string(15, 'N') + '\0');
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(secure.data() + K::kPasswordsAt + 16 * i), 16),
                  std::string(15, 'P') + '\0');
        EXPECT_EQ(secure[K::kLevelsAt + i], 30);
    }
    // Byte 0 and the byte after the five levels keep 0xEE, so the write touches only its fields.
    EXPECT_EQ(secure[0], 0xEE);
    EXPECT_EQ(secure[K::kLevelsAt + 5], 0xEE); // the bytes between the levels and the life times
}

class AccountPageTest : public NetPagesTest {
protected:
    using K = SysCfgSECURE;
    // Slots 0, 2 and 4 used; slot 1 free with a stale password.
    void Store()
    {
        // Resets all sections before building the SECURE image: byte 0 is marked, the maximum is
        // 5, and three accounts sit in slots 0, 2 and 4.
        m_Sections = {};
        StoreLeavableNetwork(m_Sections);
        auto &k = m_Sections.m_SysCfgSECURE;
        k[0] = 0x42;
        k[K::kMaxAccountsAt] = 5;
        k[K::kLoginRecordAt] = 0b10100; // slots 2 and 4
        const std::tuple<size_t, const char *, const char *, uint8_t, int32_t> accounts[] = {
            {0, "admin", "adminpw", 30, -1}, {2, "kim", "kimpw", 10, 5}, {4, "bob", "bobpw", 0, 1440}};
        for (const auto &[i, name, password, level, life] : accounts) {
            PutText(k, K::kNamesAt + 16 * i, name);
            PutText(k, K::kPasswordsAt + 16 * i, password);
            k[K::kLevelsAt + i] = level;
            // Life times are 32-bit little-endian values, with -1 stored as its unsigned bit
            // pattern. The list shows it as "INFINITY".
            PutLe32(k.data() + K::kLifeTimesAt + 4 * i, static_cast<uint32_t>(life));
        }
        PutText(k, K::kPasswordsAt + 16, "stale");
        // The logged-in name "Admin" differs from the stored "admin" only in case. The own-account
        // tests rely on that case-blind match.
        m_Settings.m_strLoginUser = "Admin";
        m_Settings.m_strLoginPassword = "adminpw";
    }
    // Selects a row by its position in the list, which counts only used slots.
    static void Select(AccountPropertyPage &page, int row)
    {
        page.List()->setCurrentItem(page.List()->topLevelItem(row));
    }
    using Rows = std::vector<std::vector<std::string>>;
};

TEST_F(AccountPageTest, RowsAreCompactedAndApplyRewritesAllSlots)
{
    Store();
    const auto before = m_Sections.m_SysCfgSECURE;
    auto sheet = Open("K9P2");
    auto &page = Show<AccountPropertyPage>(*sheet, SetupPage::Account);
    // The used slots fill rows 0 to 2 with no gap for free slot 1. Login record bit 0 is clear, so
    // admin shows "OFF".
    EXPECT_EQ(page.Rows(), (Rows{{"admin", "SUPERVISOR", "INFINITY", "OFF"},
                                 {"kim", "NORMAL USER", "5 MIN", "ON"},
                                 {"bob", "GUEST", "1 DAY", "ON"}}));
    EXPECT_EQ(page.MaxEdit()->text(), QStringLiteral("5"));
    EXPECT_FALSE(page.EditAreaShown());

    // Edit kim: life time 1 hour, login record off; blanks typed in the name are dropped.
    Select(page, 1);
    // While the edit area is open, the list and sheet buttons 8001 and 8000 are disabled, so APPLY
    // cannot send a half-made edit.
    page.Button("EDIT")->click();
    EXPECT_TRUE(page.EditAreaShown());
    EXPECT_FALSE(page.List()->isEnabled());
    EXPECT_FALSE(sheet->Button(8001)->isEnabled());
    EXPECT_FALSE(sheet->Button(8000)->isEnabled());
    // The combos open on the row's values: level 10 is index 2 and a 5-minute life time is index
    // 1.
    EXPECT_EQ(page.LevelCombo()->currentIndex(), 2);
    EXPECT_EQ(page.LifeCombo()->currentIndex(), 1);
    Type(page.UserEdit(), "k i m");
    EXPECT_EQ(page.UserEdit()->text(), QStringLiteral("kim"));
    // Life index 3 is stored as 60 minutes and shown as "1 HOUR". Login index 0 is OFF.
    page.LifeCombo()->setCurrentIndex(3);
    page.LoginCombo()->setCurrentIndex(0);
    page.Button("OK")->click();
    EXPECT_TRUE(sheet->Button(8001)->isEnabled());
    EXPECT_EQ(page.Rows()[1], (std::vector<std::string>{"kim", "NORMAL USER", "1 HOUR", "OFF"}));
    Screenshot(*sheet, "setup_page_account.png");
    Apply(*sheet);

    ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_EQ(Target(m_Exchange.m_Sent[0]), "/SetSysCfg.cgi?Option=SECURE&Cookie=S1D");
    // APPLY rewrites every slot from the compacted list: kim moves to slot 1, over the stale
    // password, and bob moves to slot 2.
    auto k = before;
    const auto slot = [&](size_t i, const char *name, const char *password, uint8_t level, int32_t life) {
        std::memset(k.data() + K::kNamesAt + 16 * i, 0, 16);
        std::memset(k.data() + K::kPasswordsAt + 16 * i, 0, 16);
        PutText(k, K::kNamesAt + 16 * i, name);
        PutText(k, K::kPasswordsAt + 16 * i, password);
        // Level and life time are written only for used slots. Slot 4 keeps bob's old level 0 and
        // life time 1440 even though its name and password are cleared.
        if (*name) {
            k[K::kLevelsAt + i] = level;
            PutLe32(k.data() + K::kLifeTimesAt + 4 * i, static_cast<uint32_t>(life));
        }
    };
    slot(0, "admin", "adminpw", 30, -1);
    slot(1, "kim", "kimpw", 10, 60);
    slot(2, "bob", "bobpw", 0, 1440);
    slot(3, "", "", 0, 0);
    slot(4, "", "", 0, 0); // name and password cleared; level, life time and flag stay
    // Bit 1 (kim, now OFF) is clear, bit 2 (bob) is set, and bit 4 from bob's old slot stays set.
    k[K::kLoginRecordAt] = 0b10100;
    EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(k.begin(), k.end()));
}

TEST_F(AccountPageTest, RefusalsMessagesAndTheMaximum)
{
    Store();
    // An all-zero SECURE section gives an empty list, so DELETE and EDIT have nothing to act on.
    m_Sections.m_SysCfgSECURE = {};
    auto sheet = Open("K9P2");
    auto &page = Show<AccountPropertyPage>(*sheet, SetupPage::Account);
    page.Button("DELETE")->click();
    page.Button("EDIT")->click();
    // With no rows, each button shows two messages: one for the empty list and one for the missing
    // selection.
    EXPECT_EQ(m_Notifier.Shown(), (std::vector<std::string>{
                                      "No item could be deleted",
                                      "You should select a account before press delete button",
                                      "No item could be edited",
                                      "You should select a account before press edit button"}));
    // A refused maximum is replaced in the edit while typing: "0" becomes "3" and "9" becomes "5",
    // each with the range message. "2" is taken silently.
    const std::tuple<const char *, const char *, const char *> maxima[] = {
        {"0", "3", "Max user should be 1 ~ 5"}, {"9", "5", "Max user should be 1 ~ 5"}, {"2", "2", nullptr}};
    for (const auto &[typed, shown, message] : maxima) {
        m_Notifier.Clear();
        Type(page.MaxEdit(), typed);
        EXPECT_EQ(page.MaxEdit()->text().toStdString(), shown);
        EXPECT_EQ(m_Notifier.Shown(), message ? std::vector<std::string>{message} : std::vector<std::string>{});
    }
    // Two accounts with the maximum at 2; the name and password edits hold 15 characters.
    for (const char *name : {"kim", "Kim"}) {
        // ADD opens the edit area and disables button 8001 until OK.
        page.Button("ADD")->click();
        EXPECT_FALSE(sheet->Button(8001)->isEnabled());
        Type(page.UserEdit(), std::string(name) + std::string(20, 'x'));
        // 23 characters are typed and 15 are kept, matching the 16-byte name field.
        EXPECT_EQ(page.UserEdit()->text().size(), 15);
        Type(page.UserEdit(), name);
        Type(page.PasswordEdit(), "pw");
        // Level index 1 shows "HIGH USER", life index 0 shows "1  MIN" and login index 1 shows
        // "ON".
        page.LevelCombo()->setCurrentIndex(1);
        page.LifeCombo()->setCurrentIndex(0);
        page.LoginCombo()->setCurrentIndex(1);
        page.Button("OK")->click();
    }
    // "kim" and "Kim" are both accepted, so the page's duplicate check is case-sensitive.
    EXPECT_EQ(page.Rows(), (Rows{{"kim", "HIGH USER", "1  MIN", "ON"}, {"Kim", "HIGH USER", "1  MIN", "ON"}}));
    m_Notifier.Clear();
    // With two rows and a maximum of 2, ADD shows the failure message and does not open the edit
    // area.
    page.Button("ADD")->click();
    EXPECT_FALSE(page.EditAreaShown());
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Add the account is failed"});
    // Deleting the account the program is logged in with ("Admin" vs "KIM": no; log in as kim).
    m_Settings.m_strLoginUser = "KIM";
    // "KIM" matches row 0's "kim" regardless of case, so the delete is refused as the logged-in
    // account.
    Select(page, 0);
    m_Notifier.Clear();
    page.Button("DELETE")->click();
    EXPECT_EQ(m_Notifier.Shown(),
              std::vector<std::string>{"This account is that you login right now.It couldn't be delete"});
    // An empty maximum keeps the page; an open edit area closes when it is left.
    Type(page.MaxEdit(), "");
    EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    Type(page.MaxEdit(), "4");
    page.Button("ADD")->click();
    EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    EXPECT_FALSE(page.EditAreaShown());
    EXPECT_TRUE(sheet->Button(8001)->isEnabled());
}

TEST_F(AccountPageTest, OwnAccountRenameCommitsOnlyAfterSecureWasAccepted)
{
    // The three ways a rename can end: an accepted APPLY, leaving the sheet by button 8000, and an
    // APPLY the device refuses with status 500.
    enum class End { Apply, Exit, Refused };
    for (const End end : {End::Apply, End::Exit, End::Refused}) {
        SCOPED_TRACE(static_cast<int>(end));
        Store();
        // Setting admin's stored level to 20 lets the check on the sent body show the stored level
        // is kept and the chosen level ignored.
        m_Sections.m_SysCfgSECURE[K::kLevelsAt] = 20; // admin is a high user
        m_Exchange.m_Sent.clear();
        m_Notifier.Clear();
        auto sheet = Open("K9P2");
        m_Exchange.Control(end == End::Refused ? "refuse SECURE 500" : "refuse SECURE 0");
        auto &page = Show<AccountPropertyPage>(*sheet, SetupPage::Account);
        // Row 0 is admin, which the case-blind match treats as the logged-in account.
        Select(page, 0);
        page.Button("EDIT")->click();
        page.LevelCombo()->setCurrentIndex(3); // ignored for the own account
        Type(page.UserEdit(), "root");
        Type(page.PasswordEdit(), "newpw");
        page.Button("OK")->click();
        EXPECT_EQ(page.Rows()[0][1], "SUPERVISOR");
        // OK changes only the list. The login settings stay as they were until the SECURE send is
        // accepted.
        EXPECT_EQ(m_Settings.m_strLoginUser, "Admin"); // nothing yet
        if (end == End::Exit) {
            // Leaving the sheet by 8000 sends nothing, and the settings keep the old name and
            // password.
            sheet->Button(8000)->click();
            EXPECT_TRUE(m_Exchange.m_Sent.empty());
        } else {
            Apply(*sheet);
            ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
            const auto &body = m_Exchange.m_Sent[0].body;
            // The new name leads slot 0 of the sent image.
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(body.data() + K::kNamesAt)), "root");
            EXPECT_EQ(body[K::kLevelsAt], 20); // the stored level stays
        }
        const bool committed = end == End::Apply;
        // Only an accepted send replaces the logged-in name and password. The refused send leaves
        // them and shows its own message, with a trailing newline.
        EXPECT_EQ(m_Settings.m_strLoginUser, committed ? "root" : "Admin");
        EXPECT_EQ(m_Settings.m_strLoginPassword, committed ? "newpw" : "adminpw");
        if (end == End::Refused) {
            EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Set the system config is failed\n"});
        }
    }
}

// ---- Server time ----

class SntpPageTest : public NetPagesTest {
protected:
    using N = SysCfgSNTP;
    // Stores a zone through WriteSntpZone and then writes the zone byte raw, so a zone outside the
    // table can be stored. It also clears the send log and notifier for the case.
    void Store(uint8_t mode, uint8_t zone, const char *server)
    {
        m_Sections = {};
        StoreLeavableNetwork(m_Sections);
        auto &n = m_Sections.m_SysCfgSNTP;
        n[0] = 0x33;
        WriteSntpZone(n, zone);
        n[N::kZoneAt] = zone; // also when outside the table
        n[N::kSourceAt] = mode;
        PutText(n, N::kTextAt, server);
        m_Exchange.m_Sent.clear();
        m_Notifier.Clear();
    }
    // Builds an expected SNTP body from m_Before, which each test must set after Store and before
    // opening the sheet.
    std::vector<uint8_t> Sntp(std::function<void(std::array<uint8_t, kSysCfgSNTPBytes> &)> change)
    {
        auto n = m_Before;
        change(n);
        return {n.begin(), n.end()};
    }
    std::array<uint8_t, kSysCfgSNTPBytes> m_Before{};
    const std::string kSetSntp = "/SetSysCfg.cgi?Option=SNTP&Cookie=S1D";
};

TEST_F(SntpPageTest, SyncTimeSendsTheRequestThenHandsTheValuesToTheSheet)
{
    // syncTarget is the SyncTime request expected from the Sync button. The sntp function edits
    // m_Before into the expected SetSysCfg body. messages are the texts shown instead.
    struct Case {
        const char *name;
        uint8_t mode, zone;
        const char *server;
        std::function<void(CSNTPPage &)> change;
        std::string syncTarget;                                           // empty: no request
        std::function<void(std::array<uint8_t, kSysCfgSNTPBytes> &)> sntp; // null: no SNTP sent
        std::vector<std::string> messages;
    } cases[] = {
        {"by user", 1, 18, "",
         [](CSNTPPage &p) {
             // In user mode the zone combo is hidden and the date and time pickers are shown. The
             // request sends Mode=0 with each date and time part, and the SNTP section stores
             // source 0.
             p.UserMode()->click();
             EXPECT_FALSE(p.ZoneCombo()->isVisible());
             EXPECT_TRUE(p.DatePicker()->isVisible());
             p.DatePicker()->setDate(QDate(2007, 5, 28));
             p.TimePicker()->setTime(QTime(13, 5, 9));
         },
         "/SyncTime.cgi?Cookie=S1D&Mode=0&Year=2007&Month=5&Day=28&Hour=13&Minute=5&Second=9",
         [](auto &n) { n[N::kSourceAt] = 0; }, {}},
        {"automatic, zone 18", 1, 26, "", [](CSNTPPage &p) { p.ZoneCombo()->setCurrentIndex(18); },
         "/SyncTime.cgi?Cookie=S1D&Mode=1&ServerMode=1&NationID=18&Hour=-3&Minute=-30",
         [](auto &n) { WriteSntpZone(n, 18); }, {}},
        {"given server", 1, 57, "",
         [](CSNTPPage &p) {
             // The server edit is disabled in automatic mode and enabled by choosing a given
             // server. The request then carries ServerMode=0 and the server name.
             EXPECT_FALSE(p.ServerEdit()->isEnabled());
             p.GivenServer()->click();
             Type(p.ServerEdit(), "time.example.org");
         },
         "/SyncTime.cgi?Cookie=S1D&Mode=1&ServerMode=0&Server=time.example.org&NationID=57&Hour=8&Minute=0",
         [](auto &n) { PutText(n, N::kTextAt, "time.example.org"); }, {}},
        {"characters a request cannot carry are not typed", 1, 57, "",
         [](CSNTPPage &p) {
             p.GivenServer()->click();
             Type(p.ServerEdit(), "a b&c=d?%");
             // Space, '&', '=', '?' and '%' are not accepted by the edit, so "a b&c=d?%" becomes
             // "abcd".
             EXPECT_EQ(p.ServerEdit()->text(), QStringLiteral("abcd"));
         },
         "/SyncTime.cgi?Cookie=S1D&Mode=1&ServerMode=0&Server=abcd&NationID=57&Hour=8&Minute=0",
         [](auto &n) { PutText(n, N::kTextAt, "abcd"); }, {}},
        {"a stored server text that cannot be sent", 1, 57, "bad host", [](CSNTPPage &) {}, "", nullptr,
         {"The time server name may hold only letters, digits, \".\" and \"-\""}},
        {"by user, a stored server text that could not be sent does not matter", 1, 57, "bad host",
         [](CSNTPPage &p) {
             p.UserMode()->click();
             p.DatePicker()->setDate(QDate(2024, 12, 1));
             p.TimePicker()->setTime(QTime(0, 0, 0));
         },
         "/SyncTime.cgi?Cookie=S1D&Mode=0&Year=2024&Month=12&Day=1&Hour=0&Minute=0&Second=0",
         [](auto &n) { n[N::kSourceAt] = 0; }, {}},
        {"a stored zone outside the table", 1, 90, "", [](CSNTPPage &p) { EXPECT_EQ(p.ZoneCombo()->currentIndex(), -1); },
         "", nullptr, {"Please select a time zone"}},
        {"nothing differs: SyncTime alone", 1, 57, "pool.example.org", [](CSNTPPage &) {},
         "/SyncTime.cgi?Cookie=S1D&Mode=1&ServerMode=0&Server=pool.example.org&NationID=57&Hour=8&Minute=0", nullptr,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.mode, c.zone, c.server);
        m_Before = m_Sections.m_SysCfgSNTP;
        // All server-time cases use K3T1 firmware 1003.
        auto sheet = Open("K3T1", "1003");
        auto &page = Show<CSNTPPage>(*sheet, SetupPage::ServerTime);
        c.change(page);
        page.SyncButton()->click();
        // One wait covers both steps: the SyncTime request, then handing the page's values to the
        // sheet, which may send SNTP.
        ASSERT_TRUE(WaitForSheetExchange(*sheet)); // the request, then the hand-off
        EXPECT_EQ(m_Notifier.Shown(), c.messages);
        std::vector<std::string> targets;
        if (!c.syncTarget.empty())
            targets.push_back(c.syncTarget);
        if (c.sntp)
            targets.push_back(kSetSntp);
        // The sync request always comes before the SNTP send.
        ASSERT_EQ(Targets(), targets);
        if (c.sntp) {
            EXPECT_EQ(m_Exchange.m_Sent.back().body, Sntp(c.sntp));
        }
        // A following APPLY has nothing more to send for it.
        m_Exchange.m_Sent.clear();
        // APPLY runs only for cases without messages, after the log is cleared, to show the sync
        // already left nothing pending.
        if (c.messages.empty()) {
            Apply(*sheet);
            EXPECT_EQ(Targets(), std::vector<std::string>{});
        }
    }
}

TEST_F(SntpPageTest, AFailedSyncStillHandsOffAndApplySendsChanges)
{
    Store(1, 57, "");
    m_Before = m_Sections.m_SysCfgSNTP;
    auto sheet = Open("K3T1", "1003");
    auto &page = Show<CSNTPPage>(*sheet, SetupPage::ServerTime);
    page.ZoneCombo()->setCurrentIndex(62);
    // The simulated device answers SyncTime with status 500, which the page reports as a timeout.
    m_Exchange.Control("fault /SyncTime.cgi status=500");
    page.SyncButton()->click();
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    // The failed sync still hands its values to the sheet, so the zone 62 change is sent as SNTP
    // right after the request.
    ASSERT_EQ(Targets(), (std::vector<std::string>{
                             "/SyncTime.cgi?Cookie=S1D&Mode=1&ServerMode=1&NationID=62&Hour=9&Minute=0", kSetSntp}));
    EXPECT_EQ(m_Exchange.m_Sent[1].body, Sntp([](auto &n) { WriteSntpZone(n, 62); }));

    // APPLY after a further change: SNTP with it; a refusal shows the sender's message.
    m_Exchange.m_Sent.clear();
    m_Notifier.Clear();
    page.GivenServer()->click();
    Type(page.ServerEdit(), "ntp.example.net");
    // The SyncTime fault is cleared and SNTP refusal is set, so this APPLY tests only the SNTP
    // send.
    m_Exchange.Control("clear /SyncTime.cgi");
    m_Exchange.Control("refuse SNTP 500");
    Screenshot(*sheet, "setup_page_server_time.png");
    Apply(*sheet);
    ASSERT_EQ(Targets(), std::vector<std::string>{kSetSntp});
    // m_Before is still the first stored image, so the expected body holds both the zone from the
    // earlier hand-off and the new server text.
    EXPECT_EQ(m_Exchange.m_Sent[0].body, Sntp([](auto &n) {
                  WriteSntpZone(n, 62);
                  PutText(n, N::kTextAt, "ntp.example.net");
              }));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}

// ---- Peripheral ----

TEST_F(NetPagesTest, PeripheralPageSendsPeriAndMarksTheDeviceList)
{
    using P = SysCfgPERI;
    // expect builds the PERI body from the stored image, or is null when nothing may be sent.
    // listChanged is the expected value of the sheet's m_dwPeripheralChanged after APPLY.
    struct Case {
        const char *name;
        std::function<void(CPeripheralPage &)> change;
        std::function<void(std::array<uint8_t, kSysCfgPERIBytes> &)> expect; // null: nothing sent
        bool listChanged;
        std::vector<std::string> messages;
    } cases[] = {
        {"untouched, a stored 1200 baud shows 2400",
         [](CPeripheralPage &p) { EXPECT_EQ(p.BaudCombo(1)->currentText(), QStringLiteral("2400")); }, nullptr, false,
         {}},
        {"baud only", [](CPeripheralPage &p) { p.BaudCombo(2)->setCurrentIndex(6); },
         [](auto &peri) { PutLe32(peri.data() + P::kBaud2At, 115200); }, false, {}},
        {"device 2 model PTZ(P-D)", [](CPeripheralPage &p) { p.ModelCombo(2)->setCurrentIndex(10); },
         [](auto &peri) { peri[P::kModel2At] = 25; }, true, {}},
        {"device 1 ID", [](CPeripheralPage &p) { Type(p.IdEdit(1), "255"); },
         [](auto &peri) { peri[P::kId1At] = 255; }, true, {}},
        {"device 1 ID 300 is refused", [](CPeripheralPage &p) { Type(p.IdEdit(1), "300"); }, nullptr, false,
         {"Please enter an integer between 0 and 255."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the PERI section from zero. Byte 0 is marked so the body check proves
        // untouched bytes come back.
        m_Sections = {};
        StoreLeavableNetwork(m_Sections);
        auto &peri = m_Sections.m_SysCfgPERI;
        peri[0] = 0x77;
        peri[P::kModel1At] = 8;
        peri[P::kModel2At] = 1;
        PutLe32(peri.data() + P::kBaud1At, 1200);
        PutLe32(peri.data() + P::kBaud2At, 9600);
        peri[P::kId1At] = 7;
        peri[P::kId2At] = 9;
        const auto before = peri;
        m_Exchange.m_Sent.clear();
        m_Notifier.Clear();
        auto sheet = Open("K3T1", "1003");
        auto &page = Show<CPeripheralPage>(*sheet, SetupPage::Peripheral);
        // Stored model byte 8 is shown as "PTZ(NORMAL)", and device 2's ID 9 is shown as text.
        EXPECT_EQ(page.ModelCombo(1)->currentText(), QStringLiteral("PTZ(NORMAL)"));
        EXPECT_EQ(page.IdEdit(2)->text(), QStringLiteral("9"));
        c.change(page);
        // Every list-changing case writes the same file name, so the last such case leaves the
        // saved screenshot.
        if (c.listChanged)
            Screenshot(*sheet, "setup_page_peripheral.png");
        Apply(*sheet);
        EXPECT_EQ(m_Notifier.Shown(), c.messages);
        // The sheet's flag is compared as 0 or 1 after APPLY, whether or not a body was sent.
        EXPECT_EQ(sheet->m_dwPeripheralChanged, c.listChanged ? 1u : 0u);
        if (!c.expect) {
            EXPECT_TRUE(m_Exchange.m_Sent.empty());
            continue;
        }
        ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
        EXPECT_EQ(Target(m_Exchange.m_Sent[0]), "/SetSysCfg.cgi?Option=PERI&Cookie=S1D");
        auto expected = before;
        c.expect(expected);
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

} // namespace
