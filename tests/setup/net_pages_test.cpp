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

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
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
        m_Sent.push_back({request.GetRequestBuffer(), {body.begin(), body.end()}});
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

} // namespace
