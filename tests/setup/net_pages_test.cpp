// The FTP, Mail, Account, Server time and Peripheral pages in a sheet built
// over the test's own page context: opened with section images, changed
// through their widgets offscreen, APPLY, and the exact requests and bodies the
// recording exchange saw; the limits and refused inputs; a screenshot of each.
#include "setup/system_dialog.h"

#include "net/sys_cfg.h"
#include "platform/bytes.h"
#include "net/sys_cfg_sections.h"
#include "setup/pages/ftp_property_page.h"
#include "setup/pages/mail_property_page.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"

#include <QCoreApplication>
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

struct Sent {
    std::string request;
    std::vector<uint8_t> body;
};

class RecordingExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t>, size_t *,
             std::stop_token) override
    {
        Sent sent{request.GetRequestBuffer(), {body.begin(), body.end()}};
        // The sheet's start page (Network) has its own sender and test.
        if (sent.request.find("Option=IP&") == std::string::npos &&
            sent.request.find("Option=PPPOE&") == std::string::npos)
            m_Sent.push_back(std::move(sent));
        return m_iResult;
    }
    std::vector<Sent> m_Sent;
    int m_iResult = 1;
};

// The request line's target.
std::string Target(const Sent &s)
{
    const size_t start = s.request.find(' ') + 1;
    return s.request.substr(start, s.request.find(' ', start) - start);
}

void PutText(std::span<uint8_t> image, size_t at, std::string_view text)
{
    std::memcpy(image.data() + at, text.data(), text.size());
}

class NetPagesTest : public ::testing::Test {
protected:
    std::unique_ptr<MySystemDialog> Open(const std::string &product, const std::string &firmware = "1000")
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = firmware;
        const PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                                  m_Notifier, m_Exchange, 1.0f};
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        return sheet;
    }
    template <class P> P &Show(MySystemDialog &sheet, SetupPage id)
    {
        auto *page = sheet.Page(id);
        EXPECT_TRUE(sheet.SetActivePage(page));
        return static_cast<P &>(*page);
    }
    void Apply(MySystemDialog &sheet) { sheet.Button(8001)->click(); }
    static void Type(QLineEdit *edit, const std::string &text)
    {
        edit->selectAll();
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
    }
    void Screenshot(MySystemDialog &sheet, const char *name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.grab().toImage().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }

    RecordingNotifier m_Notifier;
    SysCfgCopies m_Sections;
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    RecordingExchange m_Exchange;
    std::atomic<int32_t> m_Open{0};
};

// ---- FTP ----

TEST_F(NetPagesTest, FtpPageSendsTheChangedFieldsAndRefusesBadPorts)
{
    using F = SysCfgFTP;
    const auto stored = [this] {
        m_Sections.m_SysCfgFTP.fill(0);
        auto &ftp = m_Sections.m_SysCfgFTP;
        ftp[0] = 0x5A; // an unnamed byte that must come back as it was
        PutText(ftp, F::kServerAt, "ftp.example.org");
        PutText(ftp, F::kUserAt, "uploader");
        PutText(ftp, F::kPasswordAt, "secret");
        PutText(ftp, F::kDirectoryAt, std::string(32, 'd')); // no terminator: shown empty, kept
        PutLe16(ftp.data() + F::kPortAt, 21);
        return ftp;
    };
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = stored();
        m_Exchange.m_Sent.clear();
        m_Notifier.Clear();
        auto sheet = Open("K9P2");
        auto &page = Show<FTPPropertyPage>(*sheet, SetupPage::Ftp);
        EXPECT_EQ(page.ServerEdit()->text(), QStringLiteral("ftp.example.org"));
        EXPECT_EQ(page.DirectoryEdit()->text(), QString());
        EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("21"));
        EXPECT_EQ(page.PasswordEdit()->echoMode(), QLineEdit::Password);
        if (c.edit)
            Type(page.Window()->findChild<QLineEdit *>(QString::fromUtf8(c.edit)), c.typed);
        EXPECT_EQ(m_Notifier.Shown(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(page.PortEdit()->text(), QStringLiteral("21"));
        }
        Apply(*sheet);
        auto expected = before;
        for (const auto &[at, text] : c.expectTexts) {
            const size_t width = at == F::kServerAt || at == F::kDirectoryAt ? 32 : 16;
            std::memset(expected.data() + at, 0, width);
            PutText(expected, at, text);
        }
        if (c.expectPort >= 0)
            PutLe16(expected.data() + F::kPortAt, static_cast<uint16_t>(c.expectPort));
        if (!c.sent) {
            EXPECT_TRUE(m_Exchange.m_Sent.empty());
            continue;
        }
        ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
        EXPECT_EQ(Target(m_Exchange.m_Sent[0]), "/SetSysCfg.cgi?Option=FTP&Cookie=S1D");
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(expected.begin(), expected.end()));
    }
}

TEST_F(NetPagesTest, FtpPageKeepsAnEmptyPortAndReportsARefusedSend)
{
    auto sheet = Open("K9P2");
    auto &page = Show<FTPPropertyPage>(*sheet, SetupPage::Ftp);
    Type(page.PortEdit(), "");
    EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"You should type the port number"});
    Type(page.PortEdit(), "990");
    EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Mail)));
    m_Notifier.Clear();
    m_Exchange.m_iResult = 0;
    Apply(*sheet);
    ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
    EXPECT_EQ(GetLe16(m_Sections.m_SysCfgFTP.data() + SysCfgFTP::kPortAt), 990); // the copy keeps the new value
    sheet->SetActivePage(sheet->Page(SetupPage::Ftp));
    Screenshot(*sheet, "setup_page_ftp.png");
}

// ---- Mail ----

TEST(MailAddressTest, ConvertsBetweenShownAndStoredForms)
{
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
    for (const auto &[in, mode, out] : cases) {
        std::string text = in;
        EXPECT_EQ(ConvertMailAddress(text, mode), 1);
        EXPECT_EQ(text, out) << in << " mode " << mode;
    }
}

// Plays the recipient editor: types `address` and clicks OK (or CANCEL).
ScriptedModalRunner EditorTyping(std::string address, bool ok = true, bool *stayedOpen = nullptr)
{
    return ScriptedModalRunner([address, ok, stayedOpen](QDialog &dialog) {
        auto &editor = static_cast<CMailAccountEditDlg &>(dialog);
        editor.AddressEdit()->setText(QString::fromStdString(address));
        if (!ok) {
            editor.reject();
            return;
        }
        editor.OkButton()->click();
        if (stayedOpen)
            *stayedOpen = editor.isVisible() && editor.result() == 0;
    });
}

class MailPageTest : public NetPagesTest {
protected:
    using S = SysCfgSMTP;
    void Store()
    {
        m_Sections = {};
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
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> t;
        for (const Sent &s : m_Exchange.m_Sent)
            t.push_back(Target(s));
        return t;
    }
    const std::string kSmtp = "/SetSysCfg.cgi?Option=SMTP&Cookie=S1D";
    const std::string kSntp = "/SetSysCfg.cgi?Option=SNTP&Cookie=S1D";
    const std::string kSystem = "/SetSysCfg.cgi?Option=SYSTEM&Cookie=S1D";
};

TEST_F(MailPageTest, SenderAddressIsSplitByFirmwareAndComesBackWhole)
{
    const std::string a42 = "alarm.notifications.from.camera@example.com"; // 43: cut to 42
    ASSERT_EQ(a42.size(), 43u);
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
        const auto before = m_Sections;
        {
            auto sheet = Open(c.product, c.firmware);
            auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
            EXPECT_EQ(page.SenderEdit()->text(), QStringLiteral("alarm@cam.org"));
            Type(page.SenderEdit(), c.typed);
            EXPECT_EQ(page.SenderEdit()->text().toStdString(), c.shown);
            Apply(*sheet);
        }
        ASSERT_EQ(Targets(), c.targets);
        auto smtp = before.m_SysCfgSMTP;
        std::memset(smtp.data() + S::kSenderAt, 0, S::kSenderBytes);
        PutText(smtp, S::kSenderAt, c.shown.substr(0, 15));
        EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(smtp.begin(), smtp.end()));
        if (c.targets.size() == 2) {
            const bool sntp = c.targets[1] == kSntp;
            auto image = sntp ? std::vector<uint8_t>(before.m_SysCfgSNTP.begin(), before.m_SysCfgSNTP.end())
                              : std::vector<uint8_t>(before.m_SysCfgSYSTEM.begin(), before.m_SysCfgSYSTEM.end());
            const size_t at = sntp ? SysCfgSNTP::kTextAt : SysCfgSYSTEM::kContinuationAt;
            const size_t bytes = sntp ? SysCfgSNTP::kTextBytes : SysCfgSYSTEM::kContinuationBytes;
            std::memset(image.data() + at, 0, bytes); // on the video server this clears the title too
            PutText(image, at, c.shown.substr(15));
            EXPECT_EQ(m_Exchange.m_Sent[1].body, image);
            // Reopened, the page shows the whole address.
            auto again = Open(c.product, c.firmware);
            EXPECT_EQ(Show<MailPropertyPage>(*again, SetupPage::Mail).SenderEdit()->text().toStdString(), c.shown);
        }
    }
}

TEST_F(MailPageTest, VerifyServerAndLoginChangesSendSmtpAlone)
{
    struct Case {
        const char *name;
        std::function<void(MailPropertyPage &)> change;
        std::function<void(std::array<uint8_t, kSysCfgSMTPBytes> &)> expect; // empty: nothing sent
    } cases[] = {
        {"nothing", [](MailPropertyPage &) {}, nullptr},
        {"verify No keeps the login texts",
         [](MailPropertyPage &p) {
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
             PutText(smtp, S::kLoginPasswordAt, std::string("new\0", 4));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Store();
        m_Exchange.m_Sent.clear();
        const auto before = m_Sections.m_SysCfgSMTP;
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
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"The mail address is too long"});
    EXPECT_EQ(page.Recipients().size(), 1u);
    m_Notifier.Clear();
    // The longest that fits: "<" + 45 + ">" = 47.
    const std::string fits = std::string(45, 'f');
    for (const std::string &address : {std::string("abc"), std::string("@x.y"), fits}) {
        auto runner = EditorTyping(address);
        page.SetModalRunner(runner);
        page.OnAddMailAccount();
    }
    EXPECT_EQ(page.Recipients(), (std::vector<std::string>{"ops@example.org", "abc", "@x.y", fits}));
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
    const char *stored[] = {"<>", "<abc>", "<@x.y>", nullptr};
    const std::string fitsStored = "<" + fits + ">";
    for (size_t i = 0; i < 4; ++i) {
        std::memset(smtp.data() + S::kRecipientsAt + 48 * i, 0, 48);
        PutText(smtp, S::kRecipientsAt + 48 * i, stored[i] ? std::string(stored[i]) : fitsStored);
    }
    // Byte for byte: the DDNS domain behind the last slot is untouched.
    EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(smtp.begin(), smtp.end()));
    EXPECT_EQ(smtp[S::kRecipientsAt + 48 * 4 - 1], 0);
    // Reloaded, the empty recipient shows as an empty row.
    auto again = Open("K9P2", "1027");
    EXPECT_EQ(Show<MailPropertyPage>(*again, SetupPage::Mail).Recipients(),
              (std::vector<std::string>{"", "abc", "@x.y", fits}));
}

TEST_F(MailPageTest, ARefusedSectionEndsTheSender)
{
    Store();
    auto sheet = Open("K9P2", "1027");
    auto &page = Show<MailPropertyPage>(*sheet, SetupPage::Mail);
    Type(page.SenderEdit(), "a.rather.long.sender@example.org");
    m_Exchange.m_iResult = 0;
    Apply(*sheet);
    EXPECT_EQ(Targets(), std::vector<std::string>{kSmtp}); // SNTP not sent
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}

} // namespace
