/*
 * Builds the DDNS page's controls, fills them from the sheet's baseline, keeps them in step with
 * clicks and with the Network page's IP type, and sends changes on APPLY. The enable state lives
 * only in a member set by the two radio handlers, while provider, user, password, domain and AUTO
 * pass through DoDataExchange. Leaving the page is refused while DnsAddressRefusal objects to the
 * typed address. Apply takes the controls through sheet.TakePage, merges the changes into the
 * shared section copies under sectionsLock, then sends DNS before SMTP.
 */
#include "setup/pages/ddns_page.h"

#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"
#include "setup/ip_address_edit.h"
#include "setup/pages/network_page.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "setup_core/sys_cfg_apply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vexlo {
namespace {

} // namespace

// The IP type is held by reference, so the referenced byte must outlive the page; ApplyAutoRule
// reads its current value each time it runs.
CDNSPage::CDNSPage(const PageContext &context, const uint8_t &networkIpType)
    : SetupSheetPage("DDNS", context), m_byNetworkIpType(networkIpType)
{
}

uint32_t CDNSPage::DnsServer() const
{
    // 0 until OnInitDialog has created the address control.
    return m_pDns ? m_pDns->Value() : 0;
}

bool CDNSPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    AddLabel(w, QStringLiteral("DNS:"), 11, 6, 51, 11, s);
    m_pDns = new IpAddressEdit(w);
    PlaceDlu(m_pDns, 63, 6, 80, 11, s);
    m_pDns->setObjectName(QStringLiteral("Dns"));
    m_pAuto = new QCheckBox(QStringLiteral("AUTO"), w);
    PlaceDlu(m_pAuto, 151, 6, 40, 11, s);
    m_pAuto->setObjectName(QStringLiteral("Auto"));
    // Hidden at first; ApplyAutoRule decides whether it shows.
    m_pAuto->hide();

    auto *group = new QGroupBox(w);
    PlaceDlu(group, 6, 23, 206, 97, s);
    AddLabel(group, QStringLiteral("DDNS:"), 6, 9, 51, 11, s);
    m_pEnable = new QRadioButton(QStringLiteral("Enable"), group);
    m_pDisable = new QRadioButton(QStringLiteral("Disable"), group);
    PlaceDlu(m_pEnable, 57, 9, 46, 11, s);
    PlaceDlu(m_pDisable, 109, 9, 46, 11, s);
    m_pEnable->setObjectName(QStringLiteral("Enable"));
    m_pDisable->setObjectName(QStringLiteral("Disable"));
    AddLabel(group, QStringLiteral("User Name:"), 6, 26, 51, 11, s);
    m_pUser = new QLineEdit(group);
    PlaceDlu(m_pUser, 57, 26, 114, 11, s);
    m_pUser->setObjectName(QStringLiteral("User"));
    AddLabel(group, QStringLiteral("Password:"), 6, 40, 51, 11, s);
    m_pPassword = new QLineEdit(group);
    PlaceDlu(m_pPassword, 57, 40, 114, 11, s);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setObjectName(QStringLiteral("Password"));
    AddLabel(group, QStringLiteral("Domain:"), 6, 54, 51, 11, s);
    m_pDomain = new QLineEdit(group);
    PlaceDlu(m_pDomain, 57, 54, 137, 11, s);
    m_pDomain->setObjectName(QStringLiteral("Domain"));
    AddLabel(group, QStringLiteral("System Name:"), 6, 71, 51, 11, s);
    m_pProvider = new QComboBox(group);
    PlaceDlu(m_pProvider, 57, 71, 69, 13, s);
    m_pProvider->setObjectName(QStringLiteral("Provider"));
    for (const char *item : {"custom", "dyndns", "statdns"})
        m_pProvider->addItem(QString::fromUtf8(item));
    // The brand label covers the same spot as the provider combo; the feature bits below leave
    // only one of the two visible.
    m_pBrand = AddLabel(group, QStringLiteral("QUELM"), 57, 71, 69, 11, s);
    m_pBrand->setObjectName(QStringLiteral("Brand"));

    // m_iDdnsEnabled has no DoDataExchange entry, so these handlers are the only way it follows
    // the radios.
    QObject::connect(m_pEnable, &QRadioButton::clicked, this, [this] { OnClickDdnsEnable(); });
    QObject::connect(m_pDisable, &QRadioButton::clicked, this, [this] { OnClickDdnsDisable(); });
    QObject::connect(m_pAuto, &QCheckBox::clicked, this, [this] { OnClickDnsAuto(); });

    const PageContext &c = Context();
    const DdnsPageValues shown = DdnsValuesOf(PageBaseline(c));
    m_pDns->SetValue(shown.dnsServer);
    // Any nonzero ddnsEnable shows as enabled, e.g. 2 becomes 1.
    m_iDdnsEnabled = shown.ddnsEnable != 0 ? 1 : 0;
    ShowEnabled(m_iDdnsEnabled != 0);
    m_strUser = shown.ddnsUser;
    m_strPassword = shown.ddnsPassword;
    m_strDomain = shown.ddnsDomain;
    // A stored text that is none of the three shows the first choice.
    if (shown.providerIndex >= 0)
        m_iProvider = shown.providerIndex;
    // The QUELM bit is tested first, so a mask with both edition bits keeps the QUELM label and
    // hides the provider combo.
    if (c.session.featureMask & kFeatureEditionQuelm) {
        m_pProvider->hide();
    } else if (c.session.featureMask & kFeatureEditionHexbarrow) {
        m_pProvider->hide();
        m_pBrand->setText(QStringLiteral("HEXBARROW"));
    } else {
        m_pBrand->hide();
    }
    // Set before ApplyAutoRule, which enables the DNS edit from it.
    m_iAuto = shown.dnsAuto;
    ApplyAutoRule();
    return PropertyPage::OnInitDialog();
}

void CDNSPage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pProvider, m_iProvider);
    dx.Text(m_pUser, m_strUser, 15);
    dx.Text(m_pPassword, m_strPassword, 15);
    dx.Text(m_pDomain, m_strDomain, 47);
    dx.Check(m_pAuto, m_iAuto);
}

// Family A while the Network page shows DHCP: "AUTO" shown, the DNS address
// editable only without it; family A otherwise: "AUTO" hidden, the address
// editable. Other families never show "AUTO".
void CDNSPage::ApplyAutoRule()
{
    if (Context().session.Family() == ModelFamily::A) {
        // IP type 2 is the DHCP case: with the Network page at 2 and AUTO checked, the DNS address
        // is disabled; at any other type it stays editable whatever m_iAuto holds.
        const bool dhcp = m_byNetworkIpType == 2;
        m_pAuto->setVisible(dhcp);
        m_pDns->setEnabled(!dhcp || m_iAuto == 0);
    } else {
        m_pAuto->hide();
    }
}

bool CDNSPage::OnSetActive()
{
    // Rerun on each activation, since the Network page may have changed its IP type while this
    // page was hidden.
    ApplyAutoRule();
    return PropertyPage::OnSetActive();
}

int CDNSPage::AddressRefusal() const
{
    if (!WindowExists() || !m_pDns)
        return 0;
    return DnsAddressRefusal(m_pDns->text().toStdString());
}

bool CDNSPage::OnKillActive()
{
    // A nonzero refusal shows its message and returns false, keeping the user on this page.
    if (const int refusal = AddressRefusal(); refusal != 0) {
        ShowText(refusal);
        return false;
    }
    return PropertyPage::OnKillActive();
}

void CDNSPage::ShowEnabled(bool enabled)
{
    m_pEnable->setChecked(enabled);
    m_pDisable->setChecked(!enabled);
    // The provider combo follows the text fields; the DNS address and AUTO are left as they are.
    for (QWidget *control : {static_cast<QWidget *>(m_pUser), static_cast<QWidget *>(m_pPassword),
                             static_cast<QWidget *>(m_pDomain), static_cast<QWidget *>(m_pProvider)})
        control->setEnabled(enabled);
}

void CDNSPage::OnClickDdnsEnable()
{
    ShowEnabled(true);
    m_iDdnsEnabled = 1;
}

void CDNSPage::OnClickDdnsDisable()
{
    ShowEnabled(false);
    m_iDdnsEnabled = 0;
}

void CDNSPage::OnClickDnsAuto()
{
    // Toggles the member rather than reading the box, then writes the state back to the box.
    m_iAuto = m_iAuto ? 0 : 1;
    m_pAuto->setChecked(m_iAuto != 0);
    // On other families the DNS edit's enabled state is left unchanged.
    if (Context().session.Family() == ModelFamily::A)
        m_pDns->setEnabled(m_iAuto == 0);
}

// The page's sender: DNS first (with "Refresh" = "False"), then SMTP; after a
// refused DNS the SMTP section stays unsent. Always 0.
int CDNSPage::Apply(SheetApply &sheet)
{
    // The DNS server from its address control, with the rest.
    const std::optional<uint32_t> dnsServer = sheet.TakePage<uint32_t>(*this, [this] {
        // Copies combo, texts and AUTO into the members before the address is taken, so the values
        // built below are current.
        UpdateData(true);
        return DnsServer();
    });
    // No value from TakePage means nothing is merged or sent.
    if (!dnsServer)
        return 0;
    DdnsPageValues values;
    values.dnsServer = *dnsServer;
    values.dnsAuto = m_iAuto;
    values.ddnsEnable = m_iDdnsEnabled;
    values.ddnsUser = m_strUser;
    values.ddnsPassword = m_strPassword;
    values.ddnsDomain = m_strDomain;
    values.providerIndex = m_iProvider;
    DdnsMarks marks;
    {
        // The section copies are shared with the other pages, so the merge runs under
        // sectionsLock; the sends below run after it is released.
        std::lock_guard lock(Context().sectionsLock);
        // The merge compares against sheet.Baseline() and reports which of the two sections it
        // changed; an unmarked section is not sent.
        marks = WriteDdnsChanges(values, sheet.Baseline(), Context().sections, Context().session.featureMask);
    }
    // The false argument goes only with DNS, matching the Refresh = False above; a failed DNS send
    // returns before SMTP is tried.
    if (marks.dns && !SendPageSection(Context(), kSysCfgDNS, Context().sections.m_SysCfgDNS, false)) {
        ShowText(kTextChangeConfigFailed);
        return 0;
    }
    // An SMTP failure shows the message, yet the result is still 0.
    if (marks.smtp && !SendPageSection(Context(), kSysCfgSMTP, Context().sections.m_SysCfgSMTP))
        ShowText(kTextChangeConfigFailed);
    return 0;
}

} // namespace vexlo
