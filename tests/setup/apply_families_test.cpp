// APPLY per family against the simulated device of the family's model, the
// sheet opened on the device's own whole configuration: with the pages shown
// and nothing changed, the device reads nothing; with what the family's pages
// allow changed through their widgets, it reads exactly the changed sections in
// the senders' fixed order, each the bytes it held with only the changed fields
// (from its log), and holds them afterwards.
#include "setup/system_dialog.h"

#include "net/cgi_channel.h"
#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"
#include "platform/bytes.h"
#include "setup/pages/ddns_page.h"
#include "setup/pages/ftp_page.h"
#include "setup/pages/mail_page.h"
#include "setup/pages/network_page.h"
#include "setup/pages/peripheral_page.h"
#include "setup/pages/server_time_config_page.h"
#include "setup_core/sys_cfg_apply.h"

#include "setup/sim_section_exchange.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_exchange_wait.h"
#include "support/time_scale.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Bytes = std::vector<uint8_t>;

void Type(QLineEdit *edit, const std::string &text)
{
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

// `text` zero-filled over `width` bytes at `at`.
void PutField(Bytes &b, size_t at, size_t width, std::string_view text)
{
    std::memset(b.data() + at, 0, width);
    std::memcpy(b.data() + at, text.data(), text.size());
}

std::string Hex(const Bytes &b)
{
    std::string hex;
    for (const uint8_t v : b) {
        hex += "0123456789abcdef"[v >> 4];
        hex += "0123456789abcdef"[v & 15];
    }
    return hex;
}

// The offsets where `a` and `b` differ, for a failure's message.
std::string Differences(const Bytes &a, const Bytes &b)
{
    std::string out = a.size() != b.size() ? "sizes differ;" : "";
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out += " +" + std::to_string(i) + ": " + std::to_string(a[i]) + " for " + std::to_string(b[i]);
    return out;
}

class ApplyFamiliesTest : public SimSheetTest {
protected:
    // A device of `model`: its own section patterns (texts that are no UTF-8
    // and fill their fields), with the values a device holds where the pattern
    // is none (DDNS on or off, a provider the page knows, an automatic-DNS flag
    // of 0 or 1) and a web port the Network page keeps.
    std::unique_ptr<MySystemDialog> Open(const std::string &model, const std::string &firmware)
    {
        m_Exchange.Start(model);
        m_strModel = model;
        const auto change = [this](const char *name, const std::function<void(Bytes &)> &edit) {
            Bytes bytes = m_Exchange.Section(name);
            edit(bytes);
            m_Exchange.Control(std::string("section ") + name + " " + Hex(bytes));
        };
        // The patterns in place of the readable defaults the device starts with.
        const auto &table = devicesim::SectionTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (static_cast<int>(i) == devicesim::kSectionOnline || std::string(table[i].name) == "IP" ||
                !m_Exchange.Sim().GetDevice().Sections().InLayout(static_cast<int>(i)))
                continue;
            change(table[i].name, [&](Bytes &b) {
                const std::string pattern = devicesim::SectionStore::Pattern(static_cast<int>(i), b.size());
                b.assign(pattern.begin(), pattern.end());
            });
        }
        change("SMTP", [](Bytes &b) {
            b[SysCfgSMTP::kDdnsEnableAt] = 1;
            PutField(b, SysCfgSMTP::kProviderAt, SysCfgSMTP::kProviderBytes, "dyndns");
        });
        change("IP", [](Bytes &b) { PutLe16(b.data() + SysCfgIP::kWebPortAt, 80); });
        change("DNS", [](Bytes &b) { b[SysCfgDNS::kAutoAt] = 0; });

        DeviceSession session;
        session.productId = model;
        session.firmware = firmware;
        const ModelFamily family = session.Family();
        const std::string all = m_Exchange.Sim().GetDevice().Sections().All();
        m_Sections = {};
        EXPECT_TRUE(UnpackSysCfgAll(std::span(reinterpret_cast<const uint8_t *>(all.data()), all.size()),
                                    SysCfgLayoutOf(family), firmware, m_Sections));
        return OpenSheet(session);
    }
    template <class P> static P &Show(MySystemDialog &sheet, SetupPage id)
    {
        auto *page = sheet.Page(id);
        EXPECT_TRUE(sheet.SetActivePage(page)) << SetupPageCaption(id);
        return static_cast<P &>(*page);
    }
    static void Apply(MySystemDialog &sheet)
    {
        ScopedTimeScale fast(0.001); // the pause after a network change
        sheet.OnClickApply();
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }
};

TEST_F(ApplyFamiliesTest, EachFamilySendsWhatItsPagesChangedInTheFixedOrder)
{
    using S = SysCfgSMTP;
    // The sheet's baseline ends the mail texts it reads in the image: an SMTP
    // write carries those four zeros too.
    const auto smtpBaseline = [](Bytes &b) {
        for (const size_t last : {S::kMailServerAt + S::kMailServerBytes - 1, S::kSenderAt + S::kSenderBytes - 1,
                                  S::kLoginUserAt + S::kLoginBytes - 1, S::kLoginPasswordAt + S::kLoginBytes - 1})
            b[last] = 0;
    };
    const auto webPort = [](Bytes &b) { PutLe16(b.data() + SysCfgIP::kWebPortAt, 8080); };
    const auto zone20 = [](Bytes &b) {
        std::array<uint8_t, kSysCfgSNTPBytes> n;
        std::copy(b.begin(), b.end(), n.begin());
        WriteSntpZone(n, 20);
        b.assign(n.begin(), n.end());
    };
    struct Change {
        const char *section;
        std::function<void(Bytes &)> expected; // the device's bytes as they must arrive
    };
    struct Case {
        const char *model;
        const char *firmware;
        std::vector<SetupPage> shown; // shown in the empty pass too
        std::function<void(MySystemDialog &)> edit;
        std::vector<Change> changes; // in the order they must arrive
    };
    const Case cases[] = {
        {"K9P2", "1060", {SetupPage::Ftp, SetupPage::Ddns, SetupPage::Network},
         [](MySystemDialog &s) {
             Type(Show<FTPPropertyPage>(s, SetupPage::Ftp).PortEdit(), "2121");
             Type(Show<CDNSPage>(s, SetupPage::Ddns).Window()->findChild<QLineEdit *>(QStringLiteral("Domain")),
                  "cam.example.org");
             Type(Show<NetworkConfigPage>(s, SetupPage::Network)
                      .Window()
                      ->findChild<QLineEdit *>(QStringLiteral("WebPort")),
                  "8080");
         },
         {{"FTP", [](Bytes &b) { PutLe16(b.data() + SysCfgFTP::kPortAt, 2121); }},
          {"SMTP",
           [&](Bytes &b) {
               smtpBaseline(b);
               PutField(b, S::kDomainAt, S::kDomainBytes, "cam.example.org");
           }},
          {"IP", webPort}}},
        {"K3T1", "1010", {SetupPage::Mail, SetupPage::Peripheral, SetupPage::ServerTime},
         [](MySystemDialog &s) {
             Type(Show<MailPropertyPage>(s, SetupPage::Mail).ServerEdit(), "mail.example.org");
             Type(Show<CPeripheralPage>(s, SetupPage::Peripheral).IdEdit(1), "7");
             Show<CSNTPPage>(s, SetupPage::ServerTime).ZoneCombo()->setCurrentIndex(20);
         },
         {{"SMTP",
           [&](Bytes &b) {
               smtpBaseline(b);
               PutField(b, S::kMailServerAt, S::kMailServerBytes, "mail.example.org");
           }},
          {"PERI", [](Bytes &b) { b[SysCfgPERI::kId1At] = 7; }},
          {"SNTP", zone20}}},
        {"K5L1", "1010", {SetupPage::Ftp, SetupPage::ServerTime, SetupPage::Network},
         [](MySystemDialog &s) {
             Type(Show<FTPPropertyPage>(s, SetupPage::Ftp).DirectoryEdit(), "up");
             Show<CSNTPPage>(s, SetupPage::ServerTime).ZoneCombo()->setCurrentIndex(20);
             Type(Show<NetworkConfigPage>(s, SetupPage::Network)
                      .Window()
                      ->findChild<QLineEdit *>(QStringLiteral("WebPort")),
                  "8080");
         },
         {{"FTP", [](Bytes &b) { PutField(b, SysCfgFTP::kDirectoryAt, SysCfgFTP::kDirectoryBytes, "up"); }},
          {"SNTP", zone20},
          {"IP", webPort}}},
        // Family D: no Network sender, so its web port is not sent.
        {"K7Z3", "1010", {SetupPage::Ftp, SetupPage::Mail, SetupPage::Network},
         [](MySystemDialog &s) {
             Type(Show<FTPPropertyPage>(s, SetupPage::Ftp).UserEdit(), "cam");
             Type(Show<MailPropertyPage>(s, SetupPage::Mail).ServerEdit(), "m.example.org");
             Type(Show<NetworkConfigPage>(s, SetupPage::Network)
                      .Window()
                      ->findChild<QLineEdit *>(QStringLiteral("WebPort")),
                  "8080");
         },
         {{"SMTP",
           [&](Bytes &b) {
               smtpBaseline(b);
               PutField(b, S::kMailServerAt, S::kMailServerBytes, "m.example.org");
           }},
          {"FTP", [](Bytes &b) { PutField(b, SysCfgFTP::kUserAt, SysCfgFTP::kUserBytes, "cam"); }}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // The pages shown, nothing changed: nothing read.
        auto sheet = Open(c.model, c.firmware);
        m_Exchange.m_Sent.clear();
        for (const SetupPage page : c.shown)
            EXPECT_TRUE(sheet->SetActivePage(sheet->Page(page))) << SetupPageCaption(page);
        std::map<std::string, Bytes> held;
        for (const auto &info : devicesim::SectionTable())
            held[info.name] = m_Exchange.Section(info.name);
        Apply(*sheet);
        for (const auto &sent : m_Exchange.m_Sent) {
            const std::string option = sent.target.substr(22, sent.target.find('&') - 22);
            ADD_FAILURE() << sent.target << Differences(sent.body, held[option]);
        }
        EXPECT_EQ(m_Open, 0);

        // Changed: those sections, in order, as they were with the changes.
        sheet = Open(c.model, c.firmware);
        m_Exchange.m_Sent.clear();
        c.edit(*sheet);
        std::vector<std::string> targets;
        std::vector<Bytes> expected;
        for (const Change &change : c.changes) {
            targets.push_back(std::string("/SetSysCfg.cgi?Option=") + change.section + "&Cookie=S1D");
            expected.push_back(m_Exchange.Section(change.section));
            change.expected(expected.back());
        }
        g_PendingNetworkChange.Clear();
        Apply(*sheet);
        g_PendingNetworkChange.Clear();
        EXPECT_TRUE(m_Notifier.Shown().empty());
        ASSERT_EQ(m_Exchange.Targets(), targets);
        for (size_t i = 0; i < c.changes.size(); ++i) {
            SCOPED_TRACE(c.changes[i].section);
            EXPECT_EQ(m_Exchange.m_Sent[i].body, expected[i]) << Differences(m_Exchange.m_Sent[i].body, expected[i]);
            EXPECT_EQ(m_Exchange.Section(c.changes[i].section), expected[i]); // the device holds them
        }
    }
}

// Every page of every family's sheet on a device as the simulator starts it
// shows texts, never a replacement character (a byte pattern read as text),
// in its labels, edits, lists and combo boxes. Screenshots of each page.
TEST_F(SimSheetTest, EveryPageOfADefaultDeviceShowsReadableTexts)
{
    const QChar replacement(0xFFFD);
    for (const char *model : {"K9P4", "K3T1", "K5L1", "K7Z5"}) {
        SCOPED_TRACE(model);
        DeviceSession session;
        session.productId = model;
        session.firmware = model[1] == '9' ? "1060" : "1010";
        m_Exchange.Start(model);
        m_strModel = model;
        const std::string all = m_Exchange.Sim().GetDevice().Sections().All();
        m_Sections = {};
        ASSERT_TRUE(UnpackSysCfgAll(std::span(reinterpret_cast<const uint8_t *>(all.data()), all.size()),
                                    SysCfgLayoutOf(session.Family()), session.firmware, m_Sections));
        auto sheet = OpenSheet(session);
        for (const SetupPage id : SetupPageSet(session.Family(), false)) {
            const std::string caption(SetupPageCaption(id));
            SCOPED_TRACE(caption);
            auto *page = sheet->Page(id);
            ASSERT_TRUE(sheet->SetActivePage(page));
            ASSERT_TRUE(WaitForSheetExchange(*sheet)); // the page's own read, where it has one
            QWidget *window = page->Window();
            ASSERT_NE(window, nullptr);
            std::vector<QString> texts;
            for (const QLabel *w : window->findChildren<QLabel *>())
                texts.push_back(w->text());
            for (const QLineEdit *w : window->findChildren<QLineEdit *>())
                texts.push_back(w->text());
            for (const QComboBox *w : window->findChildren<QComboBox *>())
                for (int i = 0; i < w->count(); ++i)
                    texts.push_back(w->itemText(i));
            for (const QAbstractItemView *w : window->findChildren<QAbstractItemView *>()) {
                const QAbstractItemModel *m = w->model();
                for (int r = 0; m && r < m->rowCount(); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        texts.push_back(m->data(m->index(r, c)).toString());
            }
            for (const QString &t : texts)
                EXPECT_FALSE(t.contains(replacement)) << t.toStdString();
            std::string name = std::string("default_device_") + model + "_" + caption + ".png";
            std::replace(name.begin(), name.end(), ' ', '_');
            SaveArtifactScreenshot(*window->window(), name.c_str());
        }
    }
}

} // namespace
