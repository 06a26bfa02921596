// APPLY of the setup sheet with the Network and DDNS pages driven through
// their widgets offscreen, against the simulated device of the sheet's model:
// what its log shows sent and in which order, the exact bytes, refusals by the
// device, the pending address and port of the session, the PPPOE-needs-DDNS
// rule per family, the web port's edit rules, and a screenshot of each page.
#include "setup/system_dialog.h"

#include "net/cgi_channel.h"
#include "net/sys_cfg_sections.h"
#include "setup/ip_address_edit.h"
#include "setup/pages/ddns_page.h"
#include "setup/pages/network_page.h"

#include "setup/sim_section_exchange.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"
#include "support/sheet_exchange_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Sent = SimSectionExchange::Sent;

template <size_t N> std::vector<uint8_t> Bytes(const std::array<uint8_t, N> &a)
{
    return {a.begin(), a.end()};
}

void Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

class NetworkDdnsApplyTest : public SimSheetTest {
protected:
    NetworkDdnsApplyTest()
    {
        // A static device at 192.168.1.10/255.255.255.0, gateway .1, port 80,
        // PPPoE "pu"/"pp" in both layouts, DNS 8.8.8.8, DDNS enabled at
        // "dyndns" for "cam.example.org" as "du"/"dp".
        SysCfgIP ip;
        ip.address = {192, 168, 1, 10};
        ip.mask = {255, 255, 255, 0};
        ip.gateway = {192, 168, 1, 1};
        ip.webPort = 80;
        m_Sections.m_SysCfgIP = ip.Pack();
        m_Sections.m_SysCfgIP[0] = 0xA5; // bytes no field names stay as they are
        m_Sections.m_SysCfgIP[19] = 0x5A;
        for (bool old : {false, true}) {
            SysCfgPPPOE p;
            p.oldLayout = old;
            p.user = "pu";
            p.password = "pp";
            (old ? m_Sections.m_SysCfgPPPOEOld : m_Sections.m_SysCfgPPPOE) = p.Pack();
        }
        SysCfgDNS dns;
        dns.server = {8, 8, 8, 8};
        m_Sections.m_SysCfgDNS = dns.Pack();
        SysCfgSMTP smtp;
        smtp.ddnsEnable = 1;
        smtp.provider = "dyndns";
        smtp.ddnsUser = "du";
        smtp.ddnsPassword = "dp";
        smtp.ddnsDomain = "cam.example.org";
        m_Sections.m_SysCfgSMTP = smtp.Pack();
        g_PendingNetworkChange.Clear();
    }

    std::unique_ptr<MySystemDialog> Open(const std::string &product, const std::string &firmware = "1060",
                                         uint32_t features = 0)
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = firmware;
        session.featureMask = features;
        return OpenSheet(session);
    }
    static NetworkConfigPage &Network(MySystemDialog &s) { return *static_cast<NetworkConfigPage *>(s.Page(SetupPage::Network)); }
    static CDNSPage &Ddns(MySystemDialog &s)
    {
        s.SetActivePage(s.Page(SetupPage::Ddns));
        return *static_cast<CDNSPage *>(s.Page(SetupPage::Ddns));
    }
    template <class W> static W *Control(SetupSheetPage &page, const char *name)
    {
        return page.Window()->findChild<W *>(QString::fromLatin1(name));
    }
    void Apply(MySystemDialog &sheet)
    {
        ScopedTimeScale fast(0.001);
        sheet.OnClickApply();
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }
    // The next case of a table: `sections` stored, nothing shown, sent or
    // pending yet.
    void NextCase(const SysCfgCopies &sections)
    {
        m_Notifier.Clear();
        m_Exchange.m_Sent.clear();
        m_Exchange.m_MovedAddress.reset();
        g_PendingNetworkChange.Clear();
        m_Sections = sections;
    }

};

TEST_F(NetworkDdnsApplyTest, NothingChangedSendsNothingInEveryFamily)
{
    for (const char *product : {"K9P2", "K3T1", "K5L1", "K7Z3"}) {
        SCOPED_TRACE(product);
        m_Exchange.m_Sent.clear();
        auto sheet = Open(product);
        if (sheet->Page(SetupPage::Ddns) && sheet->GetPageIndex(sheet->Page(SetupPage::Ddns)) >= 0)
            Ddns(*sheet);
        sheet->SetActivePage(0);
        Apply(*sheet);
        EXPECT_TRUE(m_Exchange.m_Sent.empty());
        EXPECT_EQ(m_Open, 0); // the window ended
        EXPECT_TRUE(m_Notifier.Shown().empty());
    }
    // Family A "3000": IP goes out on every apply once the page was shown, unchanged.
    auto sheet = Open("K9P2", "3000");
    const auto before = Bytes(m_Sections.m_SysCfgIP);
    Apply(*sheet);
    ASSERT_EQ(m_Exchange.Targets(), std::vector<std::string>{"/SetSysCfg.cgi?Option=IP&Cookie=S1D"});
    EXPECT_EQ(m_Exchange.m_Sent[0].body, before);
    EXPECT_FALSE(m_Exchange.m_MovedPort);
}

TEST_F(NetworkDdnsApplyTest, NetworkChangesSendTheirSectionsInOrderWithTheExactBytes)
{
    struct Case {
        const char *name;
        const char *product;
        const char *firmware;
        std::function<void(NetworkConfigPage &)> edit;
        std::vector<std::string> targets;
        std::function<void(SysCfgCopies &)> expected; // the images as they must be sent
        std::optional<uint16_t> pendingPort;
        std::optional<std::string> pendingAddress;
    };
    const std::string ppp = "/SetSysCfg.cgi?Option=PPPOE&Cookie=S1D", ip = "/SetSysCfg.cgi?Option=IP&Cookie=S1D";
    const Case cases[] = {
        {"web port on B", "K3T1", "1060",
         [](NetworkConfigPage &p) { Type(Control<QLineEdit>(p, "WebPort"), QStringLiteral("8080")); }, {ip},
         [](SysCfgCopies &s) { s.m_SysCfgIP[16] = 0x90, s.m_SysCfgIP[17] = 0x1F; }, 8080, std::nullopt},
        {"address and mask on A", "K9P2", "1060",
         [](NetworkConfigPage &p) {
             Type(Control<IpAddressEdit>(p, "ServerIp"), QStringLiteral("10.0.0.7"));
             Type(Control<IpAddressEdit>(p, "NetMask"), QStringLiteral("255.0.0.0"));
         },
         {ip},
         [](SysCfgCopies &s) {
             const uint8_t a[] = {10, 0, 0, 7, 255, 0, 0, 0};
             std::copy(a, a + 8, s.m_SysCfgIP.begin() + 4);
         },
         std::nullopt, "10.0.0.7"},
        {"PPPoE password only, new layout", "K5L1", "1007",
         [](NetworkConfigPage &p) {
             p.OnClickPppoe();
             Type(Control<QLineEdit>(p, "PppoePassword"), QStringLiteral("secret"));
             p.OnClickStaticIp();
         },
         {ppp}, [](SysCfgCopies &s) { std::memcpy(s.m_SysCfgPPPOE.data() + 36, "secret", 6); }, std::nullopt,
         std::nullopt},
        {"PPPoE user on the old layout, then DHCP with the DDNS domain", "K9P2", "1051",
         [](NetworkConfigPage &p) {
             p.OnClickPppoe();
             Type(Control<QLineEdit>(p, "PppoeUser"), QStringLiteral("abcdefghijklmnopqrst")); // cut to 15 while typing
             QTest::mouseClick(Control<QRadioButton>(p, "Dhcp"), Qt::LeftButton);
         },
         {ppp, ip},
         [](SysCfgCopies &s) {
             std::memset(s.m_SysCfgPPPOEOld.data() + 36, 0, 16);
             std::memcpy(s.m_SysCfgPPPOEOld.data() + 36, "abcdefghijklmno", 15);
             s.m_SysCfgIP[22] = 2;
         },
         std::nullopt, "cam.example.org"},
        {"gateway 0.0.0.0 (no gateway) on B", "K3T1", "1060",
         [](NetworkConfigPage &p) { Type(Control<IpAddressEdit>(p, "Gateway"), QStringLiteral("0.0.0.0")); }, {ip},
         [](SysCfgCopies &s) { std::fill_n(s.m_SysCfgIP.begin() + 12, 4, 0); }, std::nullopt, std::nullopt},
        {"gateway cleared: no gateway, as 0.0.0.0", "K3T1", "1060",
         [](NetworkConfigPage &p) { Type(Control<IpAddressEdit>(p, "Gateway"), QString()); }, {ip},
         [](SysCfgCopies &s) { std::fill_n(s.m_SysCfgIP.begin() + 12, 4, 0); }, std::nullopt, std::nullopt},
        {"server IP 0.0.0.0, then DHCP: the address group is not the device's own", "K3T1", "1060",
         [](NetworkConfigPage &p) {
             Type(Control<IpAddressEdit>(p, "ServerIp"), QStringLiteral("0.0.0.0"));
             QTest::mouseClick(Control<QRadioButton>(p, "Dhcp"), Qt::LeftButton);
         },
         {ip},
         [](SysCfgCopies &s) {
             std::fill_n(s.m_SysCfgIP.begin() + 4, 4, 0);
             s.m_SysCfgIP[22] = 2;
         },
         std::nullopt, "cam.example.org"},
        {"bit rate on A 3000", "K9P2", "3000",
         [](NetworkConfigPage &p) { Control<QComboBox>(p, "BitRate")->setCurrentIndex(2); }, {ip},
         [](SysCfgCopies &s) { s.m_SysCfgIP[23] = 2; }, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_Exchange.m_Sent.clear();
        m_Exchange.m_MovedPort.reset();
        m_Exchange.m_MovedAddress.reset();
        g_PendingNetworkChange.Clear();
        SysCfgCopies expected = m_Sections;
        c.expected(expected);
        const SysCfgCopies saved = m_Sections;
        auto sheet = Open(c.product, c.firmware);
        c.edit(Network(*sheet));
        Apply(*sheet);
        ASSERT_EQ(m_Exchange.Targets(), c.targets);
        for (const Sent &s : m_Exchange.m_Sent) {
            if (s.target == ip)
                EXPECT_EQ(s.body, Bytes(expected.m_SysCfgIP));
            else
                EXPECT_EQ(s.body, std::string(c.firmware) == "1051" ? Bytes(expected.m_SysCfgPPPOEOld)
                                                                    : Bytes(expected.m_SysCfgPPPOE));
        }
        // The IP write's reply takes the pending change: the session moves.
        EXPECT_EQ(m_Exchange.m_MovedPort, c.pendingPort);
        EXPECT_EQ(m_Exchange.m_MovedAddress, c.pendingAddress);
        EXPECT_FALSE(g_PendingNetworkChange.Port());
        EXPECT_FALSE(g_PendingNetworkChange.Address());
        EXPECT_TRUE(m_Notifier.Shown().empty());
        m_Sections = saved;
    }
}

TEST_F(NetworkDdnsApplyTest, ARefusedSendLeavesNoPendingChangeAndSaysSo)
{
    // IP refused: the port stays where it was.
    auto sheet = Open("K3T1");
    m_Exchange.Control("refuse IP 500");
    Type(Control<QLineEdit>(Network(*sheet), "WebPort"), QStringLiteral("8080"));
    Type(Control<IpAddressEdit>(Network(*sheet), "ServerIp"), QStringLiteral("10.0.0.7"));
    Apply(*sheet);
    EXPECT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_FALSE(g_PendingNetworkChange.Port());
    EXPECT_FALSE(g_PendingNetworkChange.Address());
    EXPECT_FALSE(m_Exchange.m_MovedPort);
    EXPECT_FALSE(m_Exchange.m_MovedAddress);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
    EXPECT_EQ(m_Open, 0); // the sheet closes after a failure too

    // PPPOE refused: IP is not sent after it.
    m_Notifier.Clear();
    m_Exchange.m_Sent.clear();
    sheet = Open("K3T1");
    m_Exchange.Control("refuse IP 0");
    m_Exchange.Control("refuse PPPOE 500");
    Type(Control<QLineEdit>(Network(*sheet), "WebPort"), QStringLiteral("8080"));
    Network(*sheet).OnClickPppoe();
    Type(Control<QLineEdit>(Network(*sheet), "PppoeUser"), QStringLiteral("x"));
    Apply(*sheet);
    EXPECT_EQ(m_Exchange.Targets(), std::vector<std::string>{"/SetSysCfg.cgi?Option=PPPOE&Cookie=S1D"});
    EXPECT_FALSE(g_PendingNetworkChange.Port());
    EXPECT_FALSE(m_Exchange.m_MovedPort);
}

TEST_F(NetworkDdnsApplyTest, WebPortReactsToTypingOnlyAndAStoredPortAbove9999IsKept)
{
    auto sheet = Open("K3T1");
    QLineEdit *port = Control<QLineEdit>(Network(*sheet), "WebPort");
    for (const auto &[typed, shown] : {std::pair{"0", "1"}, std::pair{"12345", "9999"}, std::pair{"80a", "80"}}) {
        Type(port, QString::fromLatin1(typed));
        EXPECT_EQ(port->text(), QString::fromLatin1(shown)) << typed;
        EXPECT_EQ(port->cursorPosition(), port->text().size());
    }
    // Empty: the page is not left.
    Type(port, QString());
    EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Ddns)));
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"You should type the port number"});

    // Stored 10080, page opened, APPLY: nothing.
    m_Exchange.m_Sent.clear();
    SysCfgIP ip = SysCfgIP::Unpack(m_Sections.m_SysCfgIP);
    ip.webPort = 10080;
    m_Sections.m_SysCfgIP = ip.Pack();
    sheet = Open("K3T1");
    EXPECT_EQ(Control<QLineEdit>(Network(*sheet), "WebPort")->text(), QStringLiteral("10080"));
    Apply(*sheet);
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
}

TEST_F(NetworkDdnsApplyTest, DdnsChangesSendDnsThenSmtp)
{
    auto sheet = Open("K9P2");
    CDNSPage &page = Ddns(*sheet);
    EXPECT_EQ(Control<QComboBox>(page, "Provider")->currentIndex(), 1);
    Type(Control<IpAddressEdit>(page, "Dns"), QStringLiteral("1.2.3.4"));
    Type(Control<QLineEdit>(page, "Domain"), QStringLiteral("new.example.org"));
    Control<QComboBox>(page, "Provider")->setCurrentIndex(2);
    SysCfgCopies expected = m_Sections;
    const uint8_t dns[] = {1, 2, 3, 4};
    std::copy(dns, dns + 4, expected.m_SysCfgDNS.begin() + 4);
    std::memset(expected.m_SysCfgSMTP.data() + 328, 0, 48);
    std::memcpy(expected.m_SysCfgSMTP.data() + 328, "new.example.org", 15);
    std::memset(expected.m_SysCfgSMTP.data() + 88, 0, 16);
    std::memcpy(expected.m_SysCfgSMTP.data() + 88, "statdns", 7);
    Apply(*sheet);
    ASSERT_EQ(m_Exchange.Targets(), (std::vector<std::string>{"/SetSysCfg.cgi?Option=DNS&Refresh=False&Cookie=S1D",
                                                              "/SetSysCfg.cgi?Option=SMTP&Cookie=S1D"}));
    EXPECT_EQ(m_Exchange.m_Sent[0].body, Bytes(expected.m_SysCfgDNS));
    // The mail texts' last bytes are zeroed when the baseline is taken: compare the DDNS fields.
    const auto &smtp = m_Exchange.m_Sent[1].body;
    EXPECT_TRUE(std::equal(smtp.begin() + 88, smtp.begin() + 136, expected.m_SysCfgSMTP.begin() + 88));
    EXPECT_TRUE(std::equal(smtp.begin() + 328, smtp.begin() + 376, expected.m_SysCfgSMTP.begin() + 328));

    // A refused DNS: SMTP stays unsent.
    m_Exchange.m_Sent.clear();
    sheet = Open("K3T1");
    m_Exchange.Control("refuse DNS 500");
    Type(Control<QLineEdit>(Ddns(*sheet), "User"), QStringLiteral("other"));
    Type(Control<IpAddressEdit>(Ddns(*sheet), "Dns"), QStringLiteral("9.9.9.9"));
    Apply(*sheet);
    EXPECT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}

TEST_F(NetworkDdnsApplyTest, DdnsEditionsAutoAndLimits)
{
    // Edition bit 128: the label instead of the list; an unknown stored provider shows "custom".
    SysCfgSMTP smtp = SysCfgSMTP::Unpack(m_Sections.m_SysCfgSMTP);
    smtp.provider = "other";
    m_Sections.m_SysCfgSMTP = smtp.Pack();
    auto sheet = Open("K3T1", "1060", 128);
    CDNSPage &page = Ddns(*sheet);
    EXPECT_FALSE(Control<QComboBox>(page, "Provider")->isVisible());
    EXPECT_EQ(Control<QLabel>(page, "Brand")->text(), QStringLiteral("HEXBARROW"));
    EXPECT_FALSE(Control<QCheckBox>(page, "Auto")->isVisible()); // family B never
    EXPECT_EQ(Control<QLineEdit>(page, "Domain")->maxLength(), 47);
    EXPECT_EQ(Control<QLineEdit>(page, "User")->maxLength(), 15);

    // No edition: the unknown text is replaced by the page's choice ("custom") on apply.
    sheet = Open("K9P2");
    EXPECT_EQ(Control<QComboBox>(Ddns(*sheet), "Provider")->currentIndex(), 0);
    Apply(*sheet);
    ASSERT_EQ(m_Exchange.Targets(), std::vector<std::string>{"/SetSysCfg.cgi?Option=SMTP&Cookie=S1D"});
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(m_Exchange.m_Sent[0].body.data()) + 88), "custom");

    // Family A with the Network page on DHCP: AUTO shown; checked, the DNS address is disabled.
    sheet = Open("K9P2");
    Network(*sheet).OnClickDhcp();
    CDNSPage &a = Ddns(*sheet);
    QCheckBox *autoBox = Control<QCheckBox>(a, "Auto");
    ASSERT_TRUE(autoBox->isVisible());
    QTest::mouseClick(autoBox, Qt::LeftButton);
    EXPECT_FALSE(Control<IpAddressEdit>(a, "Dns")->isEnabled());
    sheet->SetActivePage(0);
    Network(*sheet).OnClickStaticIp();
    sheet->SetActivePage(&a);
    EXPECT_FALSE(autoBox->isVisible());
    EXPECT_TRUE(Control<IpAddressEdit>(a, "Dns")->isEnabled());
    EXPECT_EQ(a.m_iAuto, 1);
}

// The DNS server typed on the DDNS page goes out as it reads: one cut short or
// with a part above 255 would go out as another address ("1.2.3.300" as
// 1.2.3.0). It is refused as the Network page refuses a gateway: leaving the
// page and APPLY show the message, the page and the sheet stay, nothing is
// sent; also where it reads as the stored server, and where AUTO has taken the
// edit. A blank one goes out as 0.0.0.0.
TEST_F(NetworkDdnsApplyTest, ADnsServerThatIsNotAnAddressIsRefused)
{
    const std::vector<std::string> refused{"You should type a valid DNS address",
                                           "You should type a valid DNS address"};
    struct Case {
        const char *name;
        const char *product;
        std::array<uint8_t, 4> stored;
        const char *typed;
        bool takenByAuto; // family A on DHCP, AUTO checked after typing
    };
    const Case cases[] = {
        {"cut short", "K3T1", {8, 8, 8, 8}, "1.2.3", false},
        {"a part above 255", "K9P2", {8, 8, 8, 8}, "1.2.3.300", false},
        {"an empty part", "K3T1", {8, 8, 8, 8}, "1..3.4", false},
        {"reading as the stored server", "K3T1", {1, 2, 3, 0}, "1.2.3.300", false},
        {"cut short, then AUTO", "K9P2", {8, 8, 8, 8}, "1.2.3", true},
    };
    const SysCfgCopies base = m_Sections;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextCase(base);
        SysCfgDNS dns = SysCfgDNS::Unpack(m_Sections.m_SysCfgDNS);
        dns.server = c.stored;
        m_Sections.m_SysCfgDNS = dns.Pack();
        const SysCfgCopies stored = m_Sections;
        auto sheet = Open(c.product);
        if (c.takenByAuto)
            Network(*sheet).OnClickDhcp();
        CDNSPage &page = Ddns(*sheet);
        Type(Control<IpAddressEdit>(page, "Dns"), QString::fromLatin1(c.typed));
        if (c.takenByAuto) {
            QTest::mouseClick(Control<QCheckBox>(page, "Auto"), Qt::LeftButton);
            ASSERT_FALSE(Control<IpAddressEdit>(page, "Dns")->isEnabled());
        }

        EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Network)));
        Apply(*sheet);
        EXPECT_EQ(m_Notifier.Shown(), refused);
        EXPECT_EQ(sheet->ActivePage(), &page);
        EXPECT_EQ(m_Open, 1);
        EXPECT_TRUE(m_Exchange.m_Sent.empty());
        EXPECT_EQ(Bytes(m_Sections.m_SysCfgDNS), Bytes(stored.m_SysCfgDNS));
    }

    // Blank: 0.0.0.0, as before. Put right: sent.
    for (const auto &[typed, server] : {std::pair{"", std::array<uint8_t, 4>{0, 0, 0, 0}},
                                        std::pair{"1.2.3.4", std::array<uint8_t, 4>{1, 2, 3, 4}}}) {
        SCOPED_TRACE(typed);
        NextCase(base);
        auto sheet = Open("K3T1");
        Type(Control<IpAddressEdit>(Ddns(*sheet), "Dns"), QString::fromLatin1(typed));
        EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Network)));
        Apply(*sheet);
        EXPECT_TRUE(m_Notifier.Shown().empty());
        EXPECT_EQ(m_Open, 0);
        ASSERT_EQ(m_Exchange.Targets(),
                  std::vector<std::string>{"/SetSysCfg.cgi?Option=DNS&Refresh=False&Cookie=S1D"});
        SysCfgDNS sent = SysCfgDNS::Unpack(base.m_SysCfgDNS);
        sent.server = server;
        EXPECT_EQ(m_Exchange.m_Sent[0].body, Bytes(sent.Pack()));
    }
}

TEST_F(NetworkDdnsApplyTest, PppoeWithoutDdnsIsRefusedExceptWhereTheNetworkSenderDoesNotRun)
{
    // Network page on PPPOE, DDNS page disabled: refused, nothing sent, the sheet stays.
    auto sheet = Open("K9P2");
    QTest::mouseClick(Control<QRadioButton>(Network(*sheet), "Pppoe"), Qt::LeftButton);
    QTest::mouseClick(Control<QRadioButton>(Ddns(*sheet), "Disable"), Qt::LeftButton);
    Apply(*sheet);
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
    EXPECT_EQ(m_Open, 1);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"PPPOE and DDNS should be enable at the same time.\n"
                                                              "Please confirm your setting again."});

    // Stored PPPOE with DDNS off, no page touched: refused for B, not for D (no DDNS page, no Network sender).
    SysCfgIP ip = SysCfgIP::Unpack(m_Sections.m_SysCfgIP);
    ip.ipType = 1;
    m_Sections.m_SysCfgIP = ip.Pack();
    m_Sections.m_SysCfgSMTP[5] = 0;
    for (const auto &[product, refused] : {std::pair{"K3T1", true}, std::pair{"K7Z3", false}}) {
        SCOPED_TRACE(product);
        m_Notifier.Clear();
        sheet.reset();
        sheet = Open(product);
        Apply(*sheet);
        EXPECT_EQ(m_Open, refused ? 1 : 0);
        EXPECT_EQ(m_Notifier.Shown().size(), refused ? 1u : 0u);
        EXPECT_TRUE(m_Exchange.m_Sent.empty());
    }
    // The rule itself.
    EXPECT_TRUE(ApplyRefusedForPppoe(ModelFamily::C, 1, 0));
    EXPECT_FALSE(ApplyRefusedForPppoe(ModelFamily::C, 1, 1));
    EXPECT_FALSE(ApplyRefusedForPppoe(ModelFamily::A, 5, 0)); // only PPPOE itself
    EXPECT_FALSE(ApplyRefusedForPppoe(ModelFamily::D, 1, 0));
}

// With Static IP the server IP, gateway and net mask the page sends become the
// device's own: a server IP or mask that is blank, cut short or 0.0.0.0 would
// put the device out of reach, and a gateway cut short or with a part above
// 255 would go out as another address. A text that is not an address is
// refused too when DHCP or PPPOE is chosen after it was typed. It is refused
// as an empty web port is: leaving the page and APPLY show the message, the
// page and the sheet stay, nothing goes to the device and the session stays
// where it is.
TEST_F(NetworkDdnsApplyTest, AStaticAddressOrMaskTheDeviceCannotBeGivenIsRefused)
{
    const char *const address = "You should type a valid IP address";
    const char *const mask = "You should type a valid net mask";
    const char *const gateway = "You should type a valid gateway";
    const auto typed = [](const char *control, const char *text) {
        return [control, text](NetworkConfigPage &p) {
            Type(Control<IpAddressEdit>(p, control), QString::fromLatin1(text));
        };
    };
    // Typed under Static IP, then left by choosing `type` (the group greys out).
    const auto typedThen = [](const char *control, const char *text, const char *type) {
        return [control, text, type](NetworkConfigPage &p) {
            QTest::mouseClick(Control<QRadioButton>(p, "StaticIp"), Qt::LeftButton);
            Type(Control<IpAddressEdit>(p, control), QString::fromLatin1(text));
            QTest::mouseClick(Control<QRadioButton>(p, type), Qt::LeftButton);
            ASSERT_FALSE(Control<IpAddressEdit>(p, control)->isEnabled());
        };
    };
    const auto storedDhcp = [](SysCfgIP &ip) { ip.ipType = 2; };
    struct Case {
        const char *name;
        std::function<void(SysCfgIP &)> store; // the stored section, before the sheet opens
        std::function<void(NetworkConfigPage &)> edit;
        const char *message;
    };
    const Case cases[] = {
        {"server IP blank", nullptr, typed("ServerIp", ""), address},
        {"server IP cut short", nullptr, typed("ServerIp", "192.168.1"), address},
        {"server IP 0.0.0.0", nullptr, typed("ServerIp", "0.0.0.0"), address},
        {"net mask 0.0.0.0", nullptr, typed("NetMask", "0.0.0.0"), mask},
        {"net mask blank", nullptr, typed("NetMask", ""), mask},
        {"gateway cut short", nullptr, typed("Gateway", "192.168.1"), gateway},
        {"gateway with a part above 255", nullptr, typed("Gateway", "192.168.1.300"), gateway},
        {"gateway with an empty part", nullptr, typed("Gateway", "192.168..1"), gateway},
        // Not an address, though it reads as the stored value and so would
        // not be sent: the edit would vanish without a word.
        {"gateway with a part above 255 reading as the stored gateway",
         [](SysCfgIP &ip) { ip.gateway = {192, 168, 1, 0}; }, typed("Gateway", "192.168.1.300"), gateway},
        {"net mask cut short reading as the stored one", nullptr, typed("NetMask", "255.255.255"), mask},
        {"server IP cleared where 0.0.0.0 is stored", [](SysCfgIP &ip) { ip.address = {0, 0, 0, 0}; },
         typed("ServerIp", ""), address},
        // The address the device had no use for under DHCP becomes its own.
        {"DHCP with no address stored, then Static IP",
         [](SysCfgIP &ip) {
             ip.ipType = 2;
             ip.address = {0, 0, 0, 0};
         },
         [](NetworkConfigPage &p) {
             QTest::mouseClick(Control<QRadioButton>(p, "StaticIp"), Qt::LeftButton);
         },
         address},
        // Typed under Static IP and left by choosing DHCP or PPPOE: the sender
        // still sends a changed address ("1.2.3" as 1.2.3.0), with the new
        // type or, where the type was already stored, for the address alone.
        {"gateway cut short, then DHCP", nullptr, typedThen("Gateway", "1.2.3", "Dhcp"), gateway},
        {"server IP with a part above 255, then DHCP", nullptr, typedThen("ServerIp", "1.2.3.300", "Dhcp"),
         address},
        {"server IP cleared, then DHCP", nullptr, typedThen("ServerIp", "", "Dhcp"), address},
        {"net mask cut short, then PPPOE", nullptr, typedThen("NetMask", "255.255", "Pppoe"), mask},
        {"DHCP stored: a gateway cut short, then DHCP again", storedDhcp,
         typedThen("Gateway", "1.2.3", "Dhcp"), gateway},
        {"DHCP stored: a server IP cleared, then DHCP again", storedDhcp, typedThen("ServerIp", "", "Dhcp"),
         address},
    };
    const SysCfgCopies base = m_Sections;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextCase(base);
        if (c.store) {
            SysCfgIP ip = SysCfgIP::Unpack(m_Sections.m_SysCfgIP);
            c.store(ip);
            m_Sections.m_SysCfgIP = ip.Pack();
        }
        const SysCfgCopies stored = m_Sections;
        auto sheet = Open("K3T1");
        NetworkConfigPage &page = Network(*sheet);
        ASSERT_EQ(sheet->ActivePage(), &page);
        c.edit(page);

        EXPECT_FALSE(sheet->SetActivePage(sheet->Page(SetupPage::Ddns)));
        Apply(*sheet);
        EXPECT_EQ(m_Notifier.Shown(), (std::vector<std::string>{c.message, c.message}));
        EXPECT_EQ(sheet->ActivePage(), &page);
        EXPECT_EQ(m_Open, 1);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(m_Exchange.m_Sent.empty());
        EXPECT_EQ(Bytes(m_Sections.m_SysCfgIP), Bytes(stored.m_SysCfgIP));
        EXPECT_FALSE(m_Exchange.m_MovedAddress);
        EXPECT_FALSE(g_PendingNetworkChange.Address());
    }
    NextCase(base);
    // The same page put right goes out.
    auto sheet = Open("K3T1");
    Type(Control<IpAddressEdit>(Network(*sheet), "NetMask"), QStringLiteral("0.0.0.0"));
    Apply(*sheet);
    ASSERT_EQ(m_Open, 1);
    m_Notifier.Clear();
    Type(Control<IpAddressEdit>(Network(*sheet), "NetMask"), QStringLiteral("255.255.0.0"));
    Apply(*sheet);
    EXPECT_EQ(m_Exchange.Targets(), std::vector<std::string>{"/SetSysCfg.cgi?Option=IP&Cookie=S1D"});
    EXPECT_TRUE(m_Notifier.Shown().empty());
    EXPECT_EQ(m_Open, 0);
}

// Only what the page sends is checked: it sends an address only when it
// differs from the stored one (or the type becomes Static IP). A stored
// address or mask the device already has, however it reads, neither holds the
// user on the page nor stops APPLY of the page's other values or other pages.
TEST_F(NetworkDdnsApplyTest, AStoredAddressThePageDoesNotSendIsNotRefused)
{
    const std::string ip = "/SetSysCfg.cgi?Option=IP&Cookie=S1D";
    const std::string smtp = "/SetSysCfg.cgi?Option=SMTP&Cookie=S1D";
    struct Case {
        const char *name;
        std::function<void(SysCfgIP &)> store;
        std::function<void(MySystemDialog &)> edit;
        std::vector<std::string> targets;
        std::function<void(SysCfgIP &)> sentIp; // the IP section sent: the stored one with this changed
    };
    const Case cases[] = {
        {"address 0.0.0.0 stored, the web port changed",
         [](SysCfgIP &s) { s.address = {0, 0, 0, 0}; },
         [](MySystemDialog &sheet) {
             Type(Control<QLineEdit>(Network(sheet), "WebPort"), QStringLiteral("8080"));
         },
         {ip}, [](SysCfgIP &s) { s.webPort = 8080; }},
        {"mask 0.0.0.0 stored, the DDNS domain changed",
         [](SysCfgIP &s) { s.mask = {0, 0, 0, 0}; },
         [](MySystemDialog &sheet) {
             CDNSPage &ddns = Ddns(sheet);
             ASSERT_TRUE(ddns.WindowExists()); // the Network page was left
             Type(Control<QLineEdit>(ddns, "Domain"), QStringLiteral("new.example.org"));
         },
         {smtp}, nullptr},
        {"address and mask 0.0.0.0 stored, nothing changed",
         [](SysCfgIP &s) { s.address = s.mask = {0, 0, 0, 0}; },
         [](MySystemDialog &sheet) { Ddns(sheet); }, {}, nullptr},
        // DHCP and PPPOE with the address group left as it was shown: what
        // was sent before, the type alone or the other values.
        {"DHCP chosen, the group as shown", [](SysCfgIP &) {},
         [](MySystemDialog &sheet) {
             QTest::mouseClick(Control<QRadioButton>(Network(sheet), "Dhcp"), Qt::LeftButton);
         },
         {ip}, [](SysCfgIP &s) { s.ipType = 2; }},
        {"PPPOE chosen, the group as shown", [](SysCfgIP &) {},
         [](MySystemDialog &sheet) {
             QTest::mouseClick(Control<QRadioButton>(Network(sheet), "Pppoe"), Qt::LeftButton);
         },
         {ip}, [](SysCfgIP &s) { s.ipType = 1; }},
        {"DHCP stored with no addresses, the web port changed",
         [](SysCfgIP &s) {
             s.ipType = 2;
             s.address = s.gateway = s.mask = {0, 0, 0, 0};
         },
         [](MySystemDialog &sheet) {
             Type(Control<QLineEdit>(Network(sheet), "WebPort"), QStringLiteral("8080"));
         },
         {ip}, [](SysCfgIP &s) { s.webPort = 8080; }},
    };
    const SysCfgCopies base = m_Sections;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextCase(base);
        SysCfgIP stored = SysCfgIP::Unpack(m_Sections.m_SysCfgIP);
        c.store(stored);
        m_Sections.m_SysCfgIP = stored.Pack();
        auto sheet = Open("K3T1");
        c.edit(*sheet);
        EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Ddns)));
        EXPECT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Network)));
        Apply(*sheet);
        EXPECT_TRUE(m_Notifier.Shown().empty());
        EXPECT_EQ(m_Open, 0); // the window ended
        EXPECT_EQ(m_Exchange.Targets(), c.targets);
        if (c.sentIp && !m_Exchange.m_Sent.empty()) {
            SysCfgIP sent = stored;
            c.sentIp(sent);
            EXPECT_EQ(m_Exchange.m_Sent[0].body, Bytes(sent.Pack()));
        }
    }
    m_Sections = base;
}

TEST_F(NetworkDdnsApplyTest, ScreenshotsOfTheNetworkAndDdnsPages)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    auto sheet = Open("K9P2", "3000");
    QTest::mouseClick(Control<QRadioButton>(Network(*sheet), "Pppoe"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->grab().toImage().save(folder + QStringLiteral("/setup_page_network.png")));
    Ddns(*sheet);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->grab().toImage().save(folder + QStringLiteral("/setup_page_ddns.png")));
}

} // namespace
