/*
 * Builds and runs the "Network" page. OnInitDialog lays out the IP-type radios, the three address
 * edits, the web port, the bit rate and the PPPoE login, fills them from the sheet's baseline and
 * wires the handlers. The click handlers write the chosen type both to the page and to the sheet's
 * shared field bound in the constructor, and ShowIpType redraws the controls from that type. The
 * edit handlers cap what a person types, and OnKillActive keeps the page open while the port is
 * empty or the addresses are refused. Apply, run at APPLY, writes the PPPOE and IP section images
 * under the sections lock, sends them in that order, and arms the pending network change around
 * the IP send.
 */
#include "setup/pages/network_page.h"

#include "core/helpers.h"
#include "core/trace_log.h"
#include "net/cgi_channel.h"
#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"
#include "setup/ip_address_edit.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"

#include <QComboBox>
#include <QGroupBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <string>

namespace vexlo {

namespace {

constexpr int kTextTypePort = 4090;          // "You should type the port number"
constexpr int kWebPortMax = 9999;             // what a person may type

} // namespace

NetworkConfigPage::NetworkConfigPage(const PageContext &context, uint8_t &networkIpType)
    : SetupSheetPage("Network", context), m_byNetworkIpType(networkIpType)
{
}

uint32_t NetworkConfigPage::ServerIp() const
{
    // Each of these three getters reads 0 until OnInitDialog has made its edit.
    return m_pServerIp ? m_pServerIp->Value() : 0;
}

uint32_t NetworkConfigPage::Gateway() const
{
    return m_pGateway ? m_pGateway->Value() : 0;
}

uint32_t NetworkConfigPage::NetMask() const
{
    return m_pNetMask ? m_pNetMask->Value() : 0;
}

int NetworkConfigPage::PppoeLimit() const
{
    // Under the old PPPoE layout the limit is 15 characters, otherwise 31; DoDataExchange also
    // caps both PPPoE texts at 31.
    return SysCfgRulesOf(Context().session.Family(), Context().session.firmware).oldPppoe ? 15 : 31;
}

bool NetworkConfigPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pTypeGroup = new QGroupBox(QStringLiteral("IP TYPE"), w);
    // Positions are in dialog units scaled by s, as in every PlaceDlu and AddLabel call below.
    PlaceDlu(m_pTypeGroup, 6, 3, 206, 26, s);
    m_pStatic = new QRadioButton(QStringLiteral("    Static IP"), m_pTypeGroup);
    m_pPppoe = new QRadioButton(QStringLiteral("    PPPOE"), m_pTypeGroup);
    m_pDhcp = new QRadioButton(QStringLiteral("    DHCP"), m_pTypeGroup);
    PlaceDlu(m_pStatic, 6, 10, 63, 11, s);
    PlaceDlu(m_pPppoe, 71, 10, 63, 11, s);
    PlaceDlu(m_pDhcp, 137, 10, 63, 11, s);
    m_pStatic->setObjectName(QStringLiteral("StaticIp"));
    m_pPppoe->setObjectName(QStringLiteral("Pppoe"));
    m_pDhcp->setObjectName(QStringLiteral("Dhcp"));

    m_pAddressGroup[0] = AddLabel(w, QStringLiteral("Server IP :"), 11, 34, 46, 11, s);
    m_pServerIp = new IpAddressEdit(w);
    PlaceDlu(m_pServerIp, 63, 34, 80, 11, s);
    m_pAddressGroup[1] = AddLabel(w, QStringLiteral("Gateway :"), 11, 49, 46, 11, s);
    m_pGateway = new IpAddressEdit(w);
    PlaceDlu(m_pGateway, 63, 49, 80, 11, s);
    m_pAddressGroup[2] = AddLabel(w, QStringLiteral("Net Mask :"), 11, 63, 46, 11, s);
    m_pNetMask = new IpAddressEdit(w);
    PlaceDlu(m_pNetMask, 63, 63, 80, 11, s);
    // The array holds the three labels and then the three edits, so ShowIpType can enable or
    // disable all six together.
    m_pAddressGroup[3] = m_pServerIp;
    m_pAddressGroup[4] = m_pGateway;
    m_pAddressGroup[5] = m_pNetMask;
    m_pServerIp->setObjectName(QStringLiteral("ServerIp"));
    m_pGateway->setObjectName(QStringLiteral("Gateway"));
    m_pNetMask->setObjectName(QStringLiteral("NetMask"));

    m_pWebPortLabel = AddLabel(w, QStringLiteral("Web Port :"), 11, 77, 46, 11, s);
    m_pWebPort = new QLineEdit(w);
    PlaceDlu(m_pWebPort, 63, 77, 46, 11, s);
    m_pWebPort->setObjectName(QStringLiteral("WebPort"));
    m_pBitRateLabel = AddLabel(w, QStringLiteral("Bit Rate :"), 11, 91, 46, 11, s);
    m_pBitRate = new QComboBox(w);
    PlaceDlu(m_pBitRate, 63, 91, 63, 13, s);
    m_pBitRate->setObjectName(QStringLiteral("BitRate"));
    // There are five items, so the combo index runs 0 to 4, and 4 is "MAX"; that is why the stored
    // index is capped at 4 below.
    for (const char *item : {"256 Kbits", "512 Kbits", "640 Kbits", " 1   Mbits", "   MAX"})
        m_pBitRate->addItem(QString::fromUtf8(item));

    m_pPppoeGroup = new QGroupBox(QStringLiteral("PPPOE"), w);
    PlaceDlu(m_pPppoeGroup, 6, 109, 206, 43, s);
    AddLabel(m_pPppoeGroup, QStringLiteral("User Name :"), 6, 11, 46, 11, s);
    m_pPppoeUser = new QLineEdit(m_pPppoeGroup);
    PlaceDlu(m_pPppoeUser, 57, 11, 114, 11, s);
    m_pPppoeUser->setObjectName(QStringLiteral("PppoeUser"));
    AddLabel(m_pPppoeGroup, QStringLiteral("Password :"), 6, 26, 46, 11, s);
    m_pPppoePassword = new QLineEdit(m_pPppoeGroup);
    PlaceDlu(m_pPppoePassword, 57, 26, 114, 11, s);
    m_pPppoePassword->setEchoMode(QLineEdit::Password);
    m_pPppoePassword->setObjectName(QStringLiteral("PppoePassword"));

    QObject::connect(m_pStatic, &QRadioButton::clicked, this, [this] { OnClickStaticIp(); });
    QObject::connect(m_pPppoe, &QRadioButton::clicked, this, [this] { OnClickPppoe(); });
    QObject::connect(m_pDhcp, &QRadioButton::clicked, this, [this] { OnClickDhcp(); });
    // Only a person's edits: the values the page sets itself are shown as stored.
    QObject::connect(m_pWebPort, &QLineEdit::textEdited, this, [this] { OnChangeWebPort(); });
    // Both PPPoE edits share one handler, which is passed the edit so it trims only the one that
    // changed.
    QObject::connect(m_pPppoeUser, &QLineEdit::textEdited, this, [this] { OnChangePppoeText(m_pPppoeUser); });
    QObject::connect(m_pPppoePassword, &QLineEdit::textEdited, this,
                     [this] { OnChangePppoeText(m_pPppoePassword); });

    const PageContext &c = Context();
    const ModelFamily family = c.session.Family();
    const SysCfgRules rules = SysCfgRulesOf(family, c.session.firmware);
    // The shown values come from the sheet's baseline and are copied into the members before the
    // family check, so the members hold them even on the family D path.
    const NetworkPageValues shown = NetworkValuesOf(PageBaseline(c));
    m_byIpType = shown.ipType;
    m_iWeb_Port = shown.webPort;
    m_strPppoeUser = shown.pppoeUser;
    m_strPppoePassword = shown.pppoePassword;
    if (family == ModelFamily::D) {
        // Family D: every direct child of the page window is hidden, and the shared IP type, the
        // addresses and the bit rate are left untouched.
        for (QWidget *control : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            control->hide();
        return PropertyPage::OnInitDialog();
    }
    m_byNetworkIpType = m_byIpType;
    ShowIpType(m_byIpType);
    m_pServerIp->SetValue(shown.ipAddress);
    m_pGateway->SetValue(shown.gateway);
    m_pNetMask->SetValue(shown.netMask);
    // The bit rate is hidden for family B and for family A devices whose rules lack it; m_iBitRate
    // then keeps its initial -1.
    if (family == ModelFamily::B || (family == ModelFamily::A && !rules.bitRate)) {
        m_pBitRateLabel->hide();
        m_pBitRate->hide();
    } else {
        // Only the top is capped: a baseline index of 7 shows as 4, "MAX".
        m_iBitRate = std::min<int32_t>(shown.bitRateIndex, 4);
    }
    return PropertyPage::OnInitDialog();
}

void NetworkConfigPage::DoDataExchange(Ddx &dx)
{
    // The port bounds here are 1 to 65535, wider than the 9999 that OnChangeWebPort lets a person
    // type, so a stored port above 9999 that is only shown stays within bounds.
    dx.Int(m_pWebPort, m_iWeb_Port, 1, 65535);
    dx.Text(m_pPppoePassword, m_strPppoePassword, 31);
    dx.Text(m_pPppoeUser, m_strPppoeUser, 31);
    dx.ComboIndex(m_pBitRate, m_iBitRate);
}

// The radios and the two groups for `type`: 0 static (addresses editable),
// 2 DHCP, 1 and any other value PPPOE (its login shown).
void NetworkConfigPage::ShowIpType(uint8_t type)
{
    // Example: type 5 checks PPPOE, disables the six address controls and shows the login group,
    // the same as type 1.
    m_pStatic->setChecked(type == 0);
    m_pDhcp->setChecked(type == 2);
    m_pPppoe->setChecked(type != 0 && type != 2);
    for (QWidget *control : m_pAddressGroup)
        control->setEnabled(type == 0);
    m_pPppoeGroup->setVisible(type != 0 && type != 2);
}

void NetworkConfigPage::OnClickStaticIp()
{
    // The page's own type and the sheet's shared type change together, so the DDNS page sees the
    // choice before APPLY.
    m_byIpType = m_byNetworkIpType = 0;
    ShowIpType(0);
}

void NetworkConfigPage::OnClickPppoe()
{
    m_byIpType = m_byNetworkIpType = 1;
    ShowIpType(1);
}

void NetworkConfigPage::OnClickDhcp()
{
    m_byIpType = m_byNetworkIpType = 2;
    ShowIpType(2);
}

void NetworkConfigPage::OnChangeWebPort()
{
    std::string text = m_pWebPort->text().toStdString();
    if (text.empty())
        return;
    // If filtering leaves nothing, the edit stays as typed and m_iWeb_Port keeps its value.
    FilterDigits(text, 1);
    if (text.empty())
        return;
    // Digits only: a long run is as good as "above 9999".
    const int value = text.size() > 5 ? kWebPortMax + 1 : std::stoi(text);
    // Example: "70000" becomes 9999 and "0" becomes 1. "1234567" is taken as 10000, so 9999,
    // without reaching std::stoi, which would throw out_of_range for a long enough run.
    m_iWeb_Port = std::clamp(value, 1, kWebPortMax);
    // setText does not emit textEdited, so writing back the clamped value does not re-enter this
    // handler; the cursor is then put back at the end.
    m_pWebPort->setText(QString::number(m_iWeb_Port));
    m_pWebPort->setCursorPosition(static_cast<int>(m_pWebPort->text().size()));
}

void NetworkConfigPage::OnChangePppoeText(QLineEdit *edit)
{
    const int limit = PppoeLimit();
    // Example: under the old layout the limit is 15, so a 16-character text is cut to its first 15
    // and the cursor is set after them; setText does not fire textEdited again.
    if (edit->text().size() <= limit)
        return;
    edit->setText(edit->text().left(limit));
    edit->setCursorPosition(limit);
}

int NetworkConfigPage::AddressRefusal(const SheetBaseline &baseline) const
{
    // With no window, or before OnInitDialog has made the edits, nothing is checked and 0 means no
    // refusal.
    if (!WindowExists() || !m_pServerIp)
        return 0;
    // The raw texts are passed rather than Value(), so a text that is not an address can be
    // refused even while the IP type disables the group.
    const std::string serverIp = m_pServerIp->text().toStdString();
    const std::string gateway = m_pGateway->text().toStdString();
    const std::string netMask = m_pNetMask->text().toStdString();
    return NetworkAddressRefusal(Context().session.Family(), m_byIpType, {serverIp, gateway, netMask},
                                 NetworkValuesOf(baseline));
}

bool NetworkConfigPage::OnKillActive()
{
    // Returning false keeps the page active; the user sees message 4090.
    if (m_pWebPort && m_pWebPort->text().isEmpty()) {
        ShowText(kTextTypePort);
        return false;
    }
    // Compared with the baseline the page's step compares with: the sheet's.
    const auto *sheet = dynamic_cast<const SheetApply *>(Sheet());
    // When the sheet is not a SheetApply, the page's own baseline from the context is used
    // instead.
    const int refusal = sheet ? AddressRefusal(sheet->Baseline()) : AddressRefusal(PageBaseline(Context()));
    if (refusal != 0) {
        ShowText(refusal);
        return false;
    }
    return PropertyPage::OnKillActive();
}

// The page's sender, last of APPLY and never for family D: a changed PPPoE
// login goes out in PPPOE first; then IP when the address, mask, gateway, port
// or IP type changed (family A "3000": always, with the bit rate). The pending
// address and port are armed only right before IP goes out, so that no other
// reply moves the session to settings the device never took. 1 when the
// device's network settings changed.
int NetworkConfigPage::Apply(SheetApply &sheet)
{
    // The three addresses from their controls, with the rest of the page's values.
    const std::optional<std::array<uint32_t, 3>> addresses = sheet.TakePage<std::array<uint32_t, 3>>(*this, [this] {
        // UpdateData(true) runs inside TakePage, so the port, type, bit rate and PPPoE members are
        // current before they are copied below.
        UpdateData(true);
        return std::array<uint32_t, 3>{ServerIp(), Gateway(), NetMask()};
    });
    // When TakePage yields no addresses, nothing is sent and 0 is returned.
    if (!addresses)
        return 0;
    NetworkPageValues values;
    values.ipAddress = (*addresses)[0];
    values.gateway = (*addresses)[1];
    values.netMask = (*addresses)[2];
    values.webPort = m_iWeb_Port;
    values.ipType = m_byIpType;
    values.bitRateIndex = m_iBitRate;
    values.pppoeUser = m_strPppoeUser;
    values.pppoePassword = m_strPppoePassword;
    // The pending change is cleared first, so one armed by an earlier APPLY does not stay when
    // this APPLY sends no IP.
    g_PendingNetworkChange.Clear();

    const SysCfgRules rules = sheet.Device().Rules();
    SysCfgCopies &images = Context().sections;
    bool sendPppoe = false;
    {
        // The lock covers only the writes to the section images and is released before any send,
        // so the network wait never holds it.
        std::lock_guard lock(Context().sectionsLock);
        sendPppoe = WriteNetworkPppoe(values, sheet.Baseline(), images, rules);
    }
    // PPPOE goes out before IP, using the old or the new image according to rules.oldPppoe. If
    // this send fails, IP is not tried and 0 is returned.
    if (sendPppoe &&
        !SendPageSection(Context(), kSysCfgPPPOE, rules.oldPppoe ? std::span<const uint8_t>(images.m_SysCfgPPPOEOld)
                                                  : std::span<const uint8_t>(images.m_SysCfgPPPOE))) {
        ShowText(kTextChangeConfigFailed);
        return 0;
    }
    NetworkIpPlan plan;
    {
        std::lock_guard lock(Context().sectionsLock);
        plan = PlanNetworkIp(values, sheet.Baseline(), images, rules);
    }
    if (!plan.sendIp) {
        // A changed port outside 1 to 65535 that kept IP from being sent is only traced;
        // plan.result is returned either way.
        if (values.webPort != NetworkValuesOf(sheet.Baseline()).webPort && (values.webPort < 1 || values.webPort > 65535))
            DebugTraceLine("network settings: web port " + std::to_string(values.webPort) +
                           " out of range, IP not sent");
        return plan.result;
    }
    // The pending port and address are armed just before the IP send and cleared if it fails;
    // plan.result is still returned after a failed send.
    if (plan.pendingPort)
        g_PendingNetworkChange.SetPort(*plan.pendingPort);
    if (plan.pendingAddress)
        g_PendingNetworkChange.SetAddress(*plan.pendingAddress);
    if (!SendPageSection(Context(), kSysCfgIP, images.m_SysCfgIP)) {
        g_PendingNetworkChange.Clear();
        ShowText(kTextChangeConfigFailed);
    }
    return plan.result;
}

void NetworkConfigPage::SetLargeFont(QWidget *control) const
{
    QFont font(QStringLiteral("Arial"));
    // Example: at scale 1.5 the font is 27 pixels high.
    font.setPixelSize(static_cast<int>(18 * Context().uiScale));
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferQuality);
    control->setFont(font);
}

} // namespace vexlo
