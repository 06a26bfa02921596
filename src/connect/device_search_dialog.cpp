/*
 * Implements the device search dialog and the account prompt it uses before changing a device. On
 * first show the dialog stores the local address and starts a search on the DeviceSearch worker;
 * each progress report carries every answer so far, and OnSearchAnswers lists only those past the
 * entries already held, newest on top. Selecting a row copies that entry into the detail edits and
 * the m_str* fields. APPLY and RESET DEFAULT validate, ask for the account, build a request and
 * hand it to the DeviceRequest worker, whose result comes back through OnRequestDone. OK, or a
 * finished request, fills the m_strChosen* fields that the login window reads.
 */
#include "connect/device_search_dialog.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "platform/timings.h"
#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace vexlo {
namespace {

// Zero-fills a QString that held a typed password, then clears it; used on the local copies taken
// from the password edit.
void Wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

// The two words of text 3028: the animated title ("Search") and the title after
// a search ("Stop_Search").
std::string SearchTitleWord(bool stopped)
{
    std::string searching, stoppedWord;
    LoadSplitString(3028, searching, stoppedWord);
    return stopped ? stoppedWord : searching;
}

// A maxLength of 0 or less keeps Qt's default limit, as for the port, mask, gateway and DNS edits.
QLineEdit *MakeEdit(QWidget *parent, int maxLength)
{
    auto *e = new QLineEdit(parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// The default CredentialsPrompt: runs CConfirmAuthorityDialog modally with no parent and copies
// its two texts out only on Accepted. The dialog's password string is wiped before the dialog is
// destroyed.
bool RunConfirmAuthority(std::string &user, std::string &password)
{
    CConfirmAuthorityDialog dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.m_strConfirmUser;
    password = dialog.m_strConfirmPassword;
    WipeText(dialog.m_strConfirmPassword);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// CConfirmAuthorityDialog

CConfirmAuthorityDialog::CConfirmAuthorityDialog(QWidget *parent) : QDialog(parent)
{
    // Both edits take at most 15 characters. accept() copies them into the public strings, so a
    // caller reads those only after exec() returns Accepted.
    setWindowTitle(QStringLiteral("Confirm Authority"));
    m_pUser = MakeEdit(this, 15);
    m_pPassword = MakeEdit(this, 15);
    m_pPassword->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User name :"), m_pUser);
    form->addRow(QStringLiteral("Password :"), m_pPassword);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CConfirmAuthorityDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CConfirmAuthorityDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// Wipes the stored password, then takes the edit's text into a local, clears the edit and
// zero-fills the local.
CConfirmAuthorityDialog::~CConfirmAuthorityDialog()
{
    WipeText(m_strConfirmPassword);
    QString typed = m_pPassword->text();
    m_pPassword->clear();
    Wipe(typed);
}

// Maps a control id to its edit; any other id gives nullptr.
QLineEdit *CConfirmAuthorityDialog::Edit(int id) const
{
    switch (id) {
    case IDC_USER:
        return m_pUser;
    case IDC_PASSWORD:
        return m_pPassword;
    default:
        return nullptr;
    }
}

// Fills both public strings before QDialog::accept(), so they are set by the time exec() returns;
// the temporary QString holding the password is zero-filled.
void CConfirmAuthorityDialog::accept()
{
    m_strConfirmUser = m_pUser->text().toStdString();
    QString typed = m_pPassword->text();
    m_strConfirmPassword = typed.toStdString();
    Wipe(typed);
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// CDeviceSearchDialog

CDeviceSearchDialog::CDeviceSearchDialog(QWidget *parent, std::shared_ptr<IDiscoveryTransport> transport)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_transport(transport ? std::move(transport) : std::shared_ptr<IDiscoveryTransport>(MakeUdpDiscoveryTransport())),
      m_credentialsPrompt(RunConfirmAuthority),
      m_search(Timing::DiscoverySearchStopWait,
               [this](CDeviceDiscovery::SearchEnd end) { OnSearchEnded(end); },
               [this](std::vector<SearchPacket> answers) { OnSearchAnswers(answers); })
{
    // An empty transport falls back to MakeUdpDiscoveryTransport(). m_search's end handler runs
    // OnSearchEnded, and its progress handler runs OnSearchAnswers with the whole list of answers
    // so far.
    setWindowTitle(QStringLiteral("SEARCH"));

    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnCount(5);
    // Column i takes its header from text 3022 + i and its width from widths[i]; OnSearchAnswer
    // fills the columns as IP, MAC, port, device kind and the PREVIOUS mark.
    const int widths[5] = {120, 130, 60, 100, 90};
    QStringList headers;
    for (int i = 0; i < 5; ++i)
        headers << ToQString(LoadText(3022 + i));
    m_pList->setHeaderLabels(headers);
    for (int i = 0; i < 5; ++i)
        m_pList->header()->resizeSection(i, widths[i]);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CDeviceSearchDialog::OnListSelectionChanged);

    auto *listBox = new QGroupBox(QStringLiteral("Device List"), this);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_pList);

    m_pIP = MakeEdit(this, 16);
    m_pMac = MakeEdit(this, 18);
    m_pPort = MakeEdit(this, 0);
    // The web port edit accepts 0 to 9999, the same limit that accept() and APPLY check; it shows
    // "0" until an entry fills it.
    m_pPort->setValidator(new QIntValidator(0, 9999, m_pPort));
    m_pMask = MakeEdit(this, 0);
    m_pGateway = MakeEdit(this, 0);
    m_pDns = MakeEdit(this, 0);
    m_pPort->setText(QStringLiteral("0"));

    auto *detailBox = new QGroupBox(QStringLiteral("Detail Info"), this);
    auto *form = new QFormLayout(detailBox);
    form->addRow(QStringLiteral("Server IP :"), m_pIP);
    form->addRow(QStringLiteral("Mac Address :"), m_pMac);
    form->addRow(QStringLiteral("Web Port :"), m_pPort);
    form->addRow(QStringLiteral("Net Mask :"), m_pMask);
    form->addRow(QStringLiteral("Gateway :"), m_pGateway);
    form->addRow(QStringLiteral("DNS Server :"), m_pDns);

    m_pSearchAgain = new QPushButton(QStringLiteral("SEARCH AGAIN"), this);
    m_pApply = new QPushButton(QStringLiteral("APPLY"), this);
    m_pResetDefault = new QPushButton(QStringLiteral("RESET DEFAULT"), this);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    // No button is auto-default, so Enter in an edit presses neither OK nor APPLY.
    for (QPushButton *b : {m_pSearchAgain, m_pApply, m_pResetDefault, m_pOk})
        b->setAutoDefault(false);
    connect(m_pSearchAgain, &QPushButton::clicked, this, &CDeviceSearchDialog::OnSearchAgain);
    connect(m_pApply, &QPushButton::clicked, this, &CDeviceSearchDialog::OnApply);
    connect(m_pResetDefault, &QPushButton::clicked, this, &CDeviceSearchDialog::OnResetDefault);
    connect(m_pOk, &QPushButton::clicked, this, &CDeviceSearchDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pSearchAgain);
    buttons->addWidget(m_pApply);
    buttons->addWidget(m_pResetDefault);
    buttons->addStretch();
    buttons->addWidget(m_pOk);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listBox);
    layout->addWidget(detailBox);
    layout->addLayout(buttons);

    m_pTitleTimer = new QTimer(this);
    connect(m_pTitleTimer, &QTimer::timeout, this, &CDeviceSearchDialog::OnTitleTimer);

    // Everything stays disabled until a search ends; showEvent starts the first one.
    SetSearchControlsEnabled(false);
    for (QLineEdit *e : {m_pIP, m_pMac, m_pPort, m_pMask, m_pGateway, m_pDns})
        e->setEnabled(false);
}

// Stops the search worker while the members its handlers use still exist, then wipes the stored
// password.
CDeviceSearchDialog::~CDeviceSearchDialog()
{
    StopSearch();
    WipePassword();
}

// Maps a control id to its button; other ids, IDC_LIST among them, give nullptr.
QPushButton *CDeviceSearchDialog::Button(int id) const
{
    switch (id) {
    case IDC_SEARCH_AGAIN:
        return m_pSearchAgain;
    case IDC_APPLY:
        return m_pApply;
    case IDC_RESET_DEFAULT:
        return m_pResetDefault;
    case IDC_OK:
        return m_pOk;
    default:
        return nullptr;
    }
}

QLineEdit *CDeviceSearchDialog::Edit(int id) const
{
    switch (id) {
    case IDC_IP:
        return m_pIP;
    case IDC_MAC:
        return m_pMac;
    case IDC_PORT:
        return m_pPort;
    case IDC_MASK:
        return m_pMask;
    case IDC_GATEWAY:
        return m_pGateway;
    case IDC_DNS:
        return m_pDns;
    default:
        return nullptr;
    }
}

// A choice exists only when m_bChosen is 1, set by accept() with a selected entry or by a sent
// request; reject() sets it back to 0. The port returned is m_nWebPort, not m_nChosenPort.
std::optional<DeviceSearchChoice> CDeviceSearchDialog::ChosenDevice() const
{
    if (m_bChosen != 1)
        return std::nullopt;
    return DeviceSearchChoice{m_strChosenIP, m_nWebPort};
}

void CDeviceSearchDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_bInitialised)
        return;
    // The search starts once the window is up, so that its first answers land
    // on a dialog whose controls are already in their searching state.
    m_bInitialised = true;
    // The local address is stored once here; every later search and request copies it when its
    // worker starts.
    g_strLocalAddress.Set(GetLocalIPAddress());
    StartSearch();
}

void CDeviceSearchDialog::reject()
{
    // Escape and the window's close button leave the search without a choice;
    // a search still running is stopped first.
    StopSearch();
    m_bChosen = 0;
    QDialog::reject();
}

// Covers the list and all four buttons; the detail edits are enabled separately, only once a row
// is selected.
void CDeviceSearchDialog::SetSearchControlsEnabled(bool enabled)
{
    m_pList->setEnabled(enabled);
    for (QPushButton *b : {m_pSearchAgain, m_pApply, m_pResetDefault, m_pOk})
        b->setEnabled(enabled);
}

void CDeviceSearchDialog::StartSearch()
{
    SetSearchControlsEnabled(false);
    for (QLineEdit *e : {m_pIP, m_pMac, m_pPort, m_pMask, m_pGateway, m_pDns})
        e->setEnabled(false);
    m_nTitleStep = 0;
    // The title animates every DiscoveryTitleTick until OnSearchEnded stops the timer.
    m_pTitleTimer->start(static_cast<int>(Ms(Timing::DiscoveryTitleTick)));
    m_bSearching = true;

    const std::string localAddress = g_strLocalAddress.Get();
    // The body runs on the worker thread with its own copies of the transport pointer and local
    // address. Each answer is appended and the whole vector is reported, so the dialog needs only
    // the latest report to list every answer.
    const bool started = m_search.Start("DeviceSearch", [transport = m_transport, localAddress](
                                                            std::stop_token stop, const auto &report) {
        CDeviceDiscovery engine(transport);
        // The answers so far go to the dialog as one value; it lists the new ones.
        std::vector<SearchPacket> answers;
        return engine.Search(localAddress, stop, [&](const SearchPacket &answer) {
            answers.push_back(answer);
            report(answers);
        });
    });
    if (!started) {
        // No thread: the search ends at once, as after a failed bind, so that
        // the dialog can still be left through OK.
        OnSearchEnded(CDeviceDiscovery::SearchEnd::BindFailed);
    }
}

void CDeviceSearchDialog::StopSearch()
{
    m_search.Stop();
}

// Lists only answers past the entries already held: with 3 entries and a report of 5 answers,
// answers 3 and 4 are added. This counting needs m_pEntries cleared together with the list before
// a new search, as OnSearchAgain does.
void CDeviceSearchDialog::OnSearchAnswers(const std::vector<SearchPacket> &answers)
{
    for (size_t i = m_pEntries.size(); i < answers.size(); ++i)
        OnSearchAnswer(answers[i]);
}

void CDeviceSearchDialog::OnSearchAnswer(const SearchPacket &answer)
{
    // The MACs of the device used last come from the application's settings; with no application
    // object, 255 is passed for both.
    const uint16_t mac1 = g_lpApp ? g_lpApp->m_Setting.m_wLastMac1.load() : 255;
    const uint16_t mac2 = g_lpApp ? g_lpApp->m_Setting.m_wLastMac2.load() : 255;
    // The entry's number is its index in m_pEntries, taken before it is appended.
    const SearchEntry entry = MakeSearchEntry(answer, static_cast<int>(m_pEntries.size()), mac1, mac2);
    // The detail edits follow the latest answer while the search runs.
    SetDetailTexts(entry);

    auto *row = new QTreeWidgetItem;
    row->setText(0, ToQString(entry.strIP));
    row->setText(1, ToQString(entry.strMac));
    row->setText(2, QString::number(entry.nPort));
    row->setText(3, ToQString(DeviceTypeText(entry.byType)));
    row->setText(4, entry.bPrevious ? QStringLiteral("PREVIOUS") : QString());
    // Rows go in at the top, so the newest answer is row 0 and row r shows entry count - r - 1.
    m_pList->insertTopLevelItem(0, row);
    m_pEntries.push_back(entry);
}

// A failed bind enables only OK and shows text 4006, so the user can still leave; any other end
// enables the list and all buttons. SearchEnded is emitted in both cases.
void CDeviceSearchDialog::OnSearchEnded(CDeviceDiscovery::SearchEnd end)
{
    m_bSearching = false;
    m_pTitleTimer->stop();
    setWindowTitle(ToQString(SearchTitleWord(true)));
    if (end == CDeviceDiscovery::SearchEnd::BindFailed) {
        m_pOk->setEnabled(true);
        ShowTextId(4006);
    } else {
        SetSearchControlsEnabled(true);
    }
    emit SearchEnded();
}

void CDeviceSearchDialog::OnTitleTimer()
{
    // Cycles 1, 2, 3, 4, 1: from 0 the first tick gives 1, and from 4 it gives 4 % 4 + 1 = 1. The
    // title gets that many dots.
    m_nTitleStep = m_nTitleStep % 4 + 1;
    setWindowTitle(QStringLiteral(" ") + ToQString(SearchTitleWord(false)) + QStringLiteral(" ") +
                   QString(m_nTitleStep, QLatin1Char('.')));
}

void CDeviceSearchDialog::SetDetailTexts(const SearchEntry &e)
{
    m_pIP->setText(ToQString(e.strIP));
    m_pMac->setText(ToQString(e.strMac));
    m_pPort->setText(QString::number(e.nPort));
    m_pMask->setText(ToQString(e.strMask));
    m_pGateway->setText(ToQString(e.strGateway));
    m_pDns->setText(ToQString(e.strDns));
}

// Reads the edits as typed, without checks; callers validate them with CheckDetailTexts or
// CheckWebPortText.
DetailTexts CDeviceSearchDialog::TypedDetails() const
{
    DetailTexts t;
    t.strIP = m_pIP->text().toStdString();
    t.strMac = m_pMac->text().toStdString();
    t.strPort = m_pPort->text().toStdString();
    t.strMask = m_pMask->text().toStdString();
    t.strGateway = m_pGateway->text().toStdString();
    t.strDns = m_pDns->text().toStdString();
    return t;
}

// nullptr when m_nSelected is -1 or not below the entry count.
const SearchEntry *CDeviceSearchDialog::SelectedEntryData() const
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_pEntries.size()))
        return nullptr;
    return &m_pEntries[static_cast<size_t>(m_nSelected)];
}

// Turns the selected row back into an entry index: with 4 entries, row 0 is entry 3 and row 3 is
// entry 0. An index out of range shows text 4031 and changes nothing. A valid one fills the edits
// and the m_str* fields, which RESET DEFAULT later sends as they are, and enables the edits.
void CDeviceSearchDialog::OnListSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_pList->indexOfTopLevelItem(selected.front());
    const int number = static_cast<int>(m_pEntries.size()) - row - 1;
    if (row < 0 || number < 0 || number >= static_cast<int>(m_pEntries.size())) {
        ShowTextId(4031);
        return;
    }
    const SearchEntry &e = m_pEntries[static_cast<size_t>(number)];
    SetDetailTexts(e);
    m_strIP = e.strIP;
    m_strMac = e.strMac;
    m_nWebPort = static_cast<int>(e.nPort);
    m_strGateway = e.strGateway;
    m_strDns = e.strDns;
    m_strMask = e.strMask;
    for (QLineEdit *edit : {m_pIP, m_pMac, m_pPort, m_pMask, m_pGateway, m_pDns})
        edit->setEnabled(true);
    m_nSelected = number;
}

// Clears the list and the entries together, as OnSearchAnswers's index counting needs. The earlier
// search is stopped before the next one starts.
void CDeviceSearchDialog::OnSearchAgain()
{
    m_pList->clear();
    m_pEntries.clear();
    m_nSelected = -1;
    StopSearch();
    StartSearch();
}

// With no prompt set, or when the prompt is refused, nothing is stored and false is returned.
// Otherwise the account stays in m_strAuthUser and m_strAuthPassword until WipePassword.
bool CDeviceSearchDialog::ConfirmCredentials()
{
    std::string user, password;
    if (!m_credentialsPrompt || !m_credentialsPrompt(user, password)) {
        WipeText(password);
        return false;
    }
    m_strAuthUser = user;
    m_strAuthPassword = password;
    WipeText(password);
    return true;
}

void CDeviceSearchDialog::WipePassword()
{
    WipeText(m_strAuthPassword);
}

void CDeviceSearchDialog::StoreDetails(const DetailTexts &texts, uint16_t webPort)
{
    m_strIP = texts.strIP;
    m_strMac = texts.strMac;
    m_nWebPort = webPort;
    m_strMask = texts.strMask;
    m_strGateway = texts.strGateway;
    m_strDns = texts.strDns;
}

// Only the IP, MAC and port are handed on; the mask, gateway and DNS stay in the detail fields.
void CDeviceSearchDialog::CopyDetailsToChosen()
{
    m_strChosenIP = m_strIP;
    m_strChosenMac = m_strMac;
    m_nChosenPort = m_nWebPort;
}

void CDeviceSearchDialog::OnApply()
{
    SendDeviceRequest(RequestKind::SetAddress);
}

void CDeviceSearchDialog::OnResetDefault()
{
    SendDeviceRequest(RequestKind::Reset);
}

void CDeviceSearchDialog::SendDeviceRequest(RequestKind kind)
{
    const bool setAddress = kind == RequestKind::SetAddress;
    if (m_nSelected < 0 || m_nSelected > static_cast<int>(m_pEntries.size())) {
        ShowTextId(4044);
        return;
    }

    // The values to send: for set-address the edits as typed now, for reset
    // the values shown when the entry was selected. Nothing goes out unless
    // every one of them is valid.
    DetailTexts texts;
    if (setAddress) {
        texts = TypedDetails();
    } else {
        texts = {m_strIP, m_strMac, std::to_string(m_nWebPort), m_strMask, m_strGateway, m_strDns};
    }
    DeviceNetworkSettings settings;
    // Typed ports are held to the edit's limit; a device's own port is sent back as it is.
    if (const std::string error = CheckDetailTexts(texts, setAddress ? 9999 : 65535, settings); !error.empty()) {
        GetNotifier().ShowMessage(error);
        return;
    }
    if (setAddress) {
        // The address and mask become the device's own: none that leaves it out of reach.
        if (const int refusal = DeviceAddressRefusal(texts.strIP, texts.strMask); refusal != 0) {
            ShowTextId(refusal);
            return;
        }
        // The typed values are stored now, so the unchanged check below compares them with the
        // selected entry.
        StoreDetails(texts, settings.wPort);
    }

    const SearchEntry *entry = SelectedEntryData();
    if (!entry) {
        ShowTextId(4035);
        return;
    }
    if (!CanChangeNetworkSettings(entry->byType)) {
        ShowTextId(4036);
        return;
    }
    // The account is asked for only after every local check has passed; an account that
    // CheckCredentials refuses is wiped at once.
    if (!ConfirmCredentials())
        return;
    if (const int id = CheckCredentials(m_strAuthUser, m_strAuthPassword); id != 0) {
        WipePassword();
        ShowTextId(id);
        return;
    }
    // When every set-address value equals the entry's, text 4067 is shown, nothing is sent and the
    // password is wiped.
    if (setAddress && m_strIP == entry->strIP && m_strMac == entry->strMac && m_strGateway == entry->strGateway &&
        m_strDns == entry->strDns && m_strMask == entry->strMask && m_nWebPort == static_cast<int>(entry->nPort)) {
        WipePassword();
        ShowTextId(4067);
        return;
    }

    // m_bChosen is set before sending, so a device the user acted on counts as chosen whatever the
    // answer.
    m_bChosen = 1;
    SearchPacket request = setAddress ? MakeSetAddressRequest(settings, m_strAuthUser, m_strAuthPassword)
                                      : MakeResetRequest(settings, m_strAuthUser, m_strAuthPassword);
    WipePassword();
    // Set-address and reset each wait their own time for the answer.
    const uint32_t waitMs = Ms(setAddress ? Timing::DiscoverySetAddressWait : Timing::DiscoveryResetWait);
    // Kept for OnRequestDone, which needs the request's kind after the worker returns.
    m_bSetAddressRequest = setAddress;
    // The dialog stays disabled (but painted) while the worker waits for the
    // answer; OnRequestDone takes the result on the UI thread. The body owns
    // its copy of the request and wipes the password in it once sent.
    setEnabled(false);
    m_bRequestRunning = true;
    // If the worker cannot start, a SocketFailed result is handled here at once, which also
    // enables the dialog again.
    if (!m_request.Start("DeviceRequest", [request = std::move(request), transport = m_transport,
                                           localAddress = g_strLocalAddress.Get(),
                                           waitMs](std::stop_token stop, const auto &) mutable {
            CDeviceDiscovery::RequestResult result =
                CDeviceDiscovery(transport).SendRequest(request, localAddress, waitMs, stop);
            WipeText(request.strPassword);
            return result;
        })) {
        CDeviceDiscovery::RequestResult result;
        result.end = CDeviceDiscovery::RequestEnd::SocketFailed; // nothing was sent
        OnRequestDone(result);
    }
}

// Enables the dialog again and shows one text per outcome; Stopped returns before anything is
// handed on.
void CDeviceSearchDialog::OnRequestDone(const CDeviceDiscovery::RequestResult &result)
{
    m_bRequestRunning = false;
    setEnabled(true);
    const bool setAddress = m_bSetAddressRequest;
    using End = CDeviceDiscovery::RequestEnd;
    switch (result.end) {
    case End::SocketFailed:
        ShowTextId(4014);
        break;
    case End::Timeout:
        ShowTextId(4064);
        break;
    case End::ReceiveError:
        ShowTextId(4059);
        break;
    case End::Answered:
        // The answer's result byte picks the text through SetAddressResultTextId or
        // ResetResultTextId.
        ShowTextId(setAddress ? SetAddressResultTextId(result.byResult) : ResetResultTextId(result.byResult));
        break;
    case End::Stopped:
        return;
    }
    // Set-address hands the settings on whatever the answer; reset only when
    // no answer came.
    if (setAddress || result.end != End::Answered)
        CopyDetailsToChosen();
}

// With a selected entry, the typed port must be 0 to 9999, and an invalid one keeps the dialog
// open; the typed details then become the choice. With no selection, the dialog ends and m_bChosen
// keeps its value.
void CDeviceSearchDialog::accept()
{
    const SearchEntry *entry = SelectedEntryData();
    if (entry) {
        DetailTexts texts = TypedDetails();
        uint16_t port = 0;
        if (const std::string error = CheckWebPortText(texts.strPort, 9999, port); !error.empty()) {
            GetNotifier().ShowMessage(error);
            return;
        }
        StoreDetails(texts, port);
        CopyDetailsToChosen();
        m_bChosen = 1;
    }
    StopSearch();
    QDialog::accept();
}

// exec() blocks until the dialog ends; the choice is read before the dialog is destroyed.
std::optional<DeviceSearchChoice> RunDeviceSearchDialog(QWidget *parent, std::shared_ptr<IDiscoveryTransport> transport)
{
    CDeviceSearchDialog dialog(parent, std::move(transport));
    dialog.exec();
    return dialog.ChosenDevice();
}

} // namespace vexlo
