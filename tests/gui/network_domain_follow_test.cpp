// DHCP chosen on the Network page and applied: the client follows the device
// to its DDNS domain. The demo device gives a domain that this machine
// resolves by itself, from its hosts file, to the loopback address, so the
// session goes on with the simulator there: the setup key reads the
// configuration again and the picture runs. Only names the hosts file answers
// are looked up here, so that no query leaves the machine.
#include "main_window_session.h"

#include "net/blocking_socket.h"
#include "setup/system_dialog.h"
#include "support/sheet_exchange_wait.h"
#include "support/sim_request_log.h"

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The names the client looked up; "localhost" alone is looked up, by the
// system as the client does it (the hosts file answers it).
class HostsFileOnly {
public:
    HostsFileOnly()
        : m_old(SetHostResolver([this](const std::string &name, uint32_t &ip) {
              {
                  std::lock_guard lock(m_mutex);
                  m_names.insert(name);
              }
              return name == "localhost" && SystemResolve(name, ip);
          }))
    {
    }
    ~HostsFileOnly() { SetHostResolver(m_old); }

    std::set<std::string> Names() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_names;
    HostResolver m_old;
};

TEST_F(MainWindowSession, DhcpFollowsTheDeviceToItsDomainAndTheSessionGoesOn)
{
    HostsFileOnly names;
    ASSERT_TRUE(Connect());

    m_window->OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    ASSERT_TRUE(sheet);
    SetupSheetPage *page = sheet->Page(SetupPage::Network);
    ASSERT_TRUE(sheet->SetActivePage(page));
    auto *dhcp = page->Window()->findChild<QRadioButton *>(QStringLiteral("Dhcp"));
    ASSERT_NE(dhcp, nullptr);
    QTest::mouseClick(dhcp, Qt::LeftButton);
    const size_t beforeApply = Targets().size();
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_TRUE(m_notifier.Shown().empty()) << m_notifier.Shown().front();
    {
        const auto targets = Targets();
        ASSERT_GT(targets.size(), beforeApply);
        EXPECT_EQ(targets[beforeApply].rfind("/SetSysCfg.cgi?Option=IP&", 0), 0u) << targets[beforeApply];
    }
    {
        std::lock_guard lock(DeviceAddressMutex());
        EXPECT_EQ(g_lpApp->m_Setting.m_strDeviceAddress, "localhost");
    }

    // The sheet ended with the device's new network; the setup key reads the
    // configuration anew from the device under its domain.
    EXPECT_EQ(m_window->SystemDialogOpen(), 0);
    const size_t beforeRead = Targets().size();
    m_window->OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    EXPECT_TRUE(m_notifier.Shown().empty()) << m_notifier.Shown().front();
    ASSERT_NE(m_window->SystemDialog(), nullptr);
    EXPECT_TRUE(m_window->SystemDialog()->isVisible());
    EXPECT_EQ(CountPrefix(Targets(), "/GetSysCfg.cgi?", beforeRead), 11u); // family B's sections
    MySystemDialog &again = *m_window->SystemDialog();
    SetupSheetPage *network = again.Page(SetupPage::Network);
    ASSERT_TRUE(again.SetActivePage(network));
    auto *dhcpAgain = network->Window()->findChild<QRadioButton *>(QStringLiteral("Dhcp"));
    ASSERT_NE(dhcpAgain, nullptr);
    EXPECT_TRUE(dhcpAgain->isChecked()) << "the device does not report DHCP";
    EXPECT_TRUE(PictureRuns());
    EXPECT_EQ(names.Names(), std::set<std::string>{"localhost"});

    m_window->OnCommand(1006); // closes the sheet
    ASSERT_TRUE(WaitForSetupRead(*m_window));
}

} // namespace
