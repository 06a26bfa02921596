/*
 * Implements the skinned login window together with a replaceable set of services that run its
 * pop-ups, the login exchange and the player start, plus two plain decisions: the newest recording
 * to hand the player and whether the upgrade may open. On first show the window loads its images,
 * builds buttons and icons, and copies the preset strings into the four edits. Connect (button or
 * Enter) writes the typed address, port and credentials into the shared settings under
 * DeviceAddressMutex, then starts the exchange on the DialogWorker and moves a running bar on a
 * timer. The result returns to the UI thread through OnLoginFinished, which stores the reply in
 * the state object and accepts, or shows a failure text. Ending the window any other way goes
 * through done, which stops the worker so a late result is never committed.
 */
#include "connect/login_dialog.h"

#include "connect/address_book_dialog.h"
#include "connect/connect_progress_dialog.h"
#include "connect/copy_program.h"
#include "connect/device_search_dialog.h"
#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "platform/timings.h"
#include "ui/dlg_get_path.h"
#include "ui/qt_text.h"
#include "ui/shape.h"
#include "ui/skin.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace vexlo {
namespace {

namespace fs = std::filesystem;

// Command buttons in creation order: id, rectangle (left, top, right, bottom)
// and their faces in the skin table.
struct ButtonRow {
    int id;
    QRect rect;
    int faces; // index into skins::kLoginButtons
};
// Creation order matters: OnInitDialog loads faces by position over the first entries of
// m_buttons, so these rows must stay first and keep their faces index in step with
// skins::kLoginButtons.
const ButtonRow kCommandButtons[] = {
    {LoginDialog::IDC_ADDRESS, RectLTRB(30, 50, 64, 84), 0},
    {LoginDialog::IDC_SEARCH, RectLTRB(80, 50, 114, 84), 1},
    {LoginDialog::IDC_PLAYER, RectLTRB(130, 50, 164, 84), 2},
    {LoginDialog::IDC_UPGRADE, RectLTRB(230, 50, 264, 84), 3},
    {LoginDialog::IDC_COPY, RectLTRB(180, 50, 214, 84), 4},
    {LoginDialog::IDC_CONNECT, RectLTRB(50, 275, 82, 307), 5},
    {LoginDialog::IDC_CANCEL, RectLTRB(215, 275, 247, 307), 6},
};
// Each 28 x 28 icon sits on the row of one edit; for example the user icon spans y 100 to 128,
// matching the user edit placed at y 100 with height 28.
const ButtonRow kFieldIcons[] = {
    {LoginDialog::IDC_ICON_USER, RectLTRB(30, 100, 58, 128), 0},
    {LoginDialog::IDC_ICON_PASSWORD, RectLTRB(30, 136, 58, 164), 1},
    {LoginDialog::IDC_ICON_IP, RectLTRB(30, 172, 58, 200), 2},
    {LoginDialog::IDC_ICON_PORT, RectLTRB(30, 208, 58, 236), 3},
};

// Frame pieces after the spacer: image index and target rectangle.
struct FramePiece {
    int image;
    QRect rect;
};
// Index 0 (the spacer) and kRunningImage are drawn separately, so only 1 to 9 appear here; corners
// and strips meet edge to edge, e.g. top_middle runs from x 21, where left_top ends, to x 278,
// where right_top starts.
const FramePiece kFramePieces[] = {
    {1, RectLTRB(0, 0, 21, 34)},      // left_top
    {2, RectLTRB(278, 0, 304, 34)},   // right_top
    {7, RectLTRB(0, 319, 25, 341)},   // left_down
    {8, RectLTRB(280, 319, 304, 341)}, // right_down
    {3, RectLTRB(21, 0, 278, 12)},    // top_middle1
    {4, RectLTRB(21, 12, 278, 34)},   // top_middle2
    {5, RectLTRB(0, 34, 21, 319)},    // left_middle
    {6, RectLTRB(278, 34, 304, 319)}, // right_middle
    {9, RectLTRB(25, 319, 280, 341)}, // down_middle
};
// The last of the 11 slots in m_skin: the moving head of the running bar.
constexpr int kRunningImage = 10;
constexpr int kBarX = 74;
constexpr int kBarY = 245;
// The bar is kRunSteps half-widths of the running image long; with a 20 px wide image the step is
// 10 and the bar spans x 74 to 254.
constexpr int kRunSteps = 18; // positions 0..17
const QColor kBarColour(157, 216, 244);
const QColor kFailureColour(0, 20, 255);

// Indexed by the OnLoginFailed code; slot 0 is never shown because only codes 1 to 3 set a text.
const char *const kFailureTexts[] = {"", "Login procedure failed", "Too many user", "No support this device"};

} // namespace

// ---- services ---------------------------------------------------------------

LoginResult LoginDialogServices::Login(const std::string &user, const std::string &password, std::stop_token stop)
{
    // The stop token lets DialogWorker::Stop cut the exchange short instead of waiting out the
    // full command timeout.
    return SendLoginRequest(user, password, Ms(Timing::CommandTimeout), stop);
}

LoginDialogServices::AddressBookEnd LoginDialogServices::RunAddressBook(QWidget *)
{
    // The address book opens with no parent.
    CAddressBookDialog dialog(nullptr);
    // The failure text is read only when no entry was selected; a selected entry returns an empty
    // failure.
    if (dialog.exec() != CAddressBookDialog::kResultSelected)
        return {std::nullopt, dialog.ReadFailure()};
    return {AddressChoice{dialog.User(), dialog.IPAddress(), dialog.MajorPort()}, {}};
}

std::optional<LoginDialogServices::FoundDevice> LoginDialogServices::RunDeviceSearch(QWidget *parent)
{
    const std::optional<DeviceSearchChoice> chosen = RunDeviceSearchDialog(parent);
    if (!chosen)
        return std::nullopt;
    // The search window's port is narrowed to 16 bits here, the width the settings store.
    return FoundDevice{chosen->strIP, static_cast<uint16_t>(chosen->nWebPort)};
}

std::optional<std::string> LoginDialogServices::PickFolder(QWidget *parent, const std::string &startPath)
{
    return DefaultFolderPicker().PickFolder(parent, startPath);
}

void LoginDialogServices::RunProgramCopy(QWidget *parent, const std::string &sourceFolder,
                                         const std::string &destFolder)
{
    CCopyProgramDlg dialog(parent, sourceFolder, destFolder);
    dialog.exec();
}

SpawnResult LoginDialogServices::SpawnPlayer(const std::string &program, const std::vector<std::string> &args)
{
    return SpawnProgram(program, args);
}

bool LoginDialogServices::RunConnectPopup(QWidget *, const Credentials &c)
{
    // Created with no parent; it logs in and reads the device info itself.
    CConnectProgressDialog popup(nullptr, LoginTarget{c.address, c.user, c.password, c.port});
    popup.m_strText = QStringLiteral("Connect ") + ToQString(c.address);
    // 1 is QDialog::Accepted, so any other end, including a closed pop-up, keeps the upgrade from
    // opening.
    return popup.exec() == 1;
}

void LoginDialogServices::RunUpgradeDialog(UpgradeDialogContext context)
{
    // Created with no parent.
    CUpgradeFWDlg dialog(nullptr, std::move(context));
    dialog.exec();
}

LoginDialogServices &DefaultLoginDialogServices()
{
    // Built on first use and kept until program exit, so a window that falls back to it may hold
    // the pointer for its whole life.
    static LoginDialogServices services;
    return services;
}

// ---- decisions over plain data -------------------------------------------------

std::string FindNewestRecording(const std::string &folder)
{
    std::error_code ec;
    // The error_code forms keep an unreadable or missing folder from throwing; the loop below
    // never runs and the result is empty.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    std::string best;
    fs::file_time_type bestTime{};
    // An increment error ends the scan, keeping the best name found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Shorter names cannot end in ".qzr"; a name of exactly ".qzr" still counts if it is a
        // regular file.
        if (name.size() < 4)
            continue;
        std::string ext = name.substr(name.size() - 4);
        // Only the extension copy is lowered, so "A.QZR" matches while the returned name keeps its
        // case.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::error_code fileEc;
        if (ext != ".qzr" || !it->is_regular_file(fileEc))
            continue;
        const fs::file_time_type t = it->last_write_time(fileEc);
        if (fileEc)
            continue;
        // Equal times pick the byte-wise smaller name, so the result does not depend on directory
        // order: "B.qzr" beats "a.qzr" since 'B' sorts before 'a'.
        if (best.empty() || t > bestTime || (t == bestTime && name < best)) {
            best = std::move(name);
            bestTime = t;
        }
    }
    if (best.empty())
        return {};
    // A single "/" joins folder and name: "/rec" and "/rec/" both give "/rec/x.qzr".
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + best;
}

std::string UpgradeGateRefusal(uint16_t userLevel, ModelFamily family, const std::string &firmware)
{
    // The level is checked first, so a non-administrator gets this message even for a device that
    // could not be upgraded.
    if (userLevel != 30)
        return "Only administrator could use upgrade firmware function";
    // Family A is refused only for that one comparison result against "1031"; other families other
    // than None pass whatever their firmware.
    if (family == ModelFamily::None || (family == ModelFamily::A && CompareVersion("1031", firmware) == 2))
        return "Device doesn't support network upgrade FW";
    return {};
}

// ---- the window -------------------------------------------------------------------

LoginDialog::LoginDialog(QWidget *parent, LoginDialogServices *services)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_services(services ? services : &DefaultLoginDialogServices()),
      m_login(Timing::LoginThreadStopWait, [this](LoginResult result) { OnLoginFinished(std::move(result)); })
{
    setWindowTitle(QStringLiteral("LOGIN"));
    // The edits of the window's template.
    m_pUser = new QLineEdit(this);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pServerIP = new QLineEdit(this);
    m_pPort = new QLineEdit(this);
    // All edits start at x 93 on rows 36 px apart, level with the field icons; the port edit is
    // narrower at 100 px.
    const QRect templatePlaces[] = {QRect(93, 100, 180, 28), QRect(93, 136, 180, 28), QRect(93, 172, 180, 28),
                                    QRect(93, 208, 100, 28)};
    QLineEdit *edits[] = {m_pUser, m_pPassword, m_pServerIP, m_pPort};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setGeometry(templatePlaces[i]);
        // The filter lets Enter in any edit start the login.
        edits[i]->installEventFilter(this);
    }
    // Only a person's edits run the port filter, so writing the filtered text back does not re-enter.
    connect(m_pPort, &QLineEdit::textEdited, this, &LoginDialog::OnPortChange);
    m_pAnimateTimer = new QTimer(this);
    connect(m_pAnimateTimer, &QTimer::timeout, this, &LoginDialog::OnAnimate);
    // Also catches Enter pressed while the window itself has focus.
    installEventFilter(this);
}

LoginDialog::~LoginDialog()
{
    // Stops the attempt before members go away, since the result handler calls OnLoginFinished on
    // this window.
    m_login.Stop();
}

QLineEdit *LoginDialog::Edit(int id) const
{
    switch (id) {
    case IDC_USER:
        return m_pUser;
    case IDC_PASSWORD:
        return m_pPassword;
    case IDC_SERVER_IP:
        return m_pServerIP;
    case IDC_PORT:
        return m_pPort;
    }
    // Buttons, icons and unknown ids give null.
    return nullptr;
}

CVtxButton *LoginDialog::Button(int id) const
{
    // Linear search over command buttons then icons; empty when skin loading failed before any
    // button was made.
    for (CVtxButton *b : m_buttons)
        if (b->ControlId() == id)
            return b;
    return nullptr;
}

void LoginDialog::showEvent(QShowEvent *event)
{
    // Runs once, on the first show; later shows keep the edits as typed.
    if (!m_bInitDone) {
        m_bInitDone = true;
        m_bInitComplete = OnInitDialog();
        // Pushes the strings preset before exec() into the edits, even when OnInitDialog failed.
        UpdateData(false);
        // Seeds the value OnPortChange falls back on when the filtered text is empty.
        m_iPort = LeadingInt(m_strPort);
    }
    QDialog::showEvent(event);
}

bool LoginDialog::OnInitDialog()
{
    // The window is placed by the system (centred) and shaped as a rounded rectangle.
    setFixedSize(kWidth, kHeight);
    setMask(RoundRectRegion(QRect(0, 0, kWidth, kHeight), 15, 15));

    // A failing frame or digit image returns before any button exists, leaving m_buttons empty and
    // some slots null; paintEvent skips null images.
    for (size_t i = 0; i < m_skin.size(); ++i) {
        m_skin[i] = LoadSkinPixmap(skins::kLoginFrame[i]);
        if (m_skin[i].isNull())
            return false;
    }
    for (size_t i = 0; i < m_digit.size(); ++i) {
        m_digit[i] = LoadSkinPixmap(skins::kLoginDigits[i]);
        if (m_digit[i].isNull())
            return false;
    }
    setToolTip(QStringLiteral("LOGIN"));
    for (const ButtonRow &row : kCommandButtons) {
        auto *button = new CVtxButton(this);
        button->Create(this, row.rect, row.id);
        button->setToolTip(ToQString(std::string(LoadText(row.id))));
        // The id is captured by value so each button routes to its own case in OnCommand.
        connect(button, &QAbstractButton::clicked, this, [this, id = row.id] { OnCommand(id); });
        // eventFilter leaves key presses on buttons alone, so Enter on a focused button reaches
        // the button.
        button->installEventFilter(this);
        m_buttons.push_back(button);
    }
    for (const ButtonRow &row : kFieldIcons) {
        auto *icon = new CVtxButton(this);
        icon->Create(this, row.rect, row.id);
        icon->setToolTip(ToQString(std::string(LoadText(row.id))));
        icon->LoadButtonBitmap(skins::kLoginIcons[row.faces], VTXBS_SINGLE);
        icon->installEventFilter(this);
        m_buttons.push_back(icon);
    }
    // A button whose images fail shows no face; the window goes on.
    for (size_t i = 0; i < std::size(kCommandButtons); ++i) {
        const skins::ButtonFaces &faces = skins::kLoginButtons[kCommandButtons[i].faces];
        // Position i in m_buttons equals position i in kCommandButtons only because the command
        // buttons were pushed first.
        m_buttons[i]->LoadButtonBitmap(faces.flat, faces.focus, faces.selected, VTXBS_PUSH_HOVER);
    }
    // The edits keep the places the constructor gave them.
    return true;
}

// true reads the edits into the strings, false writes the strings into the edits; setText emits no
// textEdited, so writing the port back does not run OnPortChange.
void LoginDialog::UpdateData(bool fromEdits)
{
    if (fromEdits) {
        m_strUserName = m_pUser->text().toStdString();
        m_strPassword = m_pPassword->text().toStdString();
        m_strServerIP = m_pServerIP->text().toStdString();
        m_strPort = m_pPort->text().toStdString();
    } else {
        m_pUser->setText(ToQString(m_strUserName));
        m_pPassword->setText(ToQString(m_strPassword));
        m_pServerIP->setText(ToQString(m_strServerIP));
        m_pPort->setText(ToQString(m_strPort));
    }
}

void LoginDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Images that could not be loaded are skipped.
    auto stretch = [&p](const QRect &rect, const QPixmap &pixmap) {
        if (!pixmap.isNull())
            p.drawPixmap(rect, pixmap);
    };
    // The spacer is stretched over the whole window first; frame pieces, digits, bar and failure
    // text are painted over it in that order.
    stretch(QRect(0, 0, kWidth, kHeight), m_skin[0]);
    for (const FramePiece &piece : kFramePieces)
        stretch(piece.rect, m_skin[static_cast<size_t>(piece.image)]);

    // The program's version in digit images, at most ten characters.
    const std::string version = g_lpApp ? g_lpApp->m_strAppVersion : std::string();
    for (size_t i = 0; i < version.size() && i < 10; ++i) {
        const char c = version[i];
        // Any non-digit uses slot 10, the point: "2.1" draws images 2, 10 and 1 at x 182, 192 and
        // 202.
        const size_t image = c >= '0' && c <= '9' ? static_cast<size_t>(c - '0') : 10;
        stretch(QRect(182 + 10 * static_cast<int>(i), 13, 10, 20), m_digit[image]);
    }

    const QPixmap &running = m_skin[kRunningImage];
    if (m_bAnimating && !running.isNull()) {
        // The head moves half its width per tick; at position 17 with step 10 it spans x 244 to
        // 264.
        const int step = running.width() / 2;
        p.fillRect(QRect(kBarX, kBarY, kRunSteps * step, running.height()), kBarColour);
        p.drawPixmap(kBarX + m_byRunPos * step, kBarY, running);
    }
    if (m_bShowFailure) {
        p.setPen(kFailureColour);
        // The failure text takes the bar's place, from its left edge to the window's right edge.
        p.drawText(QRect(kBarX, kBarY, kWidth - kBarX, fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
                   ToQString(m_strFailure));
    }
}

void LoginDialog::mousePressEvent(QMouseEvent *event)
{
    // The window is dragged by any point of its body.
    if (!m_drag.Press(*this, *event))
        QDialog::mousePressEvent(event);
}

void LoginDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag.Move(*this, *event))
        QDialog::mouseMoveEvent(event);
}

void LoginDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Release is always passed on so QDialog sees every release, dragged or not.
    m_drag.Release(*event);
    QDialog::mouseReleaseEvent(event);
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter starts the login, like the Connect button, except on a button that
    // has the keyboard focus: that button takes it.
    if (event->type() == QEvent::KeyPress && !qobject_cast<CVtxButton *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Posting defers the login until the key event has returned, and returning true keeps
            // the edit and the dialog's own Enter handling from seeing the key.
            QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_LOGIN_CONNECT)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LoginDialog::event(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case WM_LOGIN_CONNECT:
        OnConnectButton();
        return true;
    default:
        return QDialog::event(event);
    }
}

void LoginDialog::OnCommand(int id)
{
    // Field icon ids fall through; they have no click connection anyway.
    switch (id) {
    case IDC_CONNECT:
        OnConnectButton();
        break;
    case IDC_CANCEL:
        OnCancelButton();
        break;
    case IDC_ADDRESS:
        OnAddressButton();
        break;
    case IDC_SEARCH:
        OnSearchButton();
        break;
    case IDC_PLAYER:
        OnPlayerButton();
        break;
    case IDC_COPY:
        OnCopyProgramButton();
        break;
    case IDC_UPGRADE:
        OnUpgradeFirmwareButton();
        break;
    }
}

void LoginDialog::OnConnectButton()
{
    UpdateData(true);
    // Both name and password must be non-empty; otherwise a text is shown and nothing starts.
    if (m_strUserName.empty() || m_strPassword.empty()) {
        ShowTextId(4081);
        return;
    }
    m_bShowFailure = false;
    m_bAnimating = false;
    m_byRunPos = 0;
    // Connect again restarts the attempt.
    m_pAnimateTimer->stop();
    // Stops an earlier attempt so its result is dropped rather than committed over this one.
    m_login.Stop();

    // From now on every request of the program goes to this address and port.
    if (g_lpApp) {
        CSettingINI &s = g_lpApp->m_Setting;
        {
            std::lock_guard lock(DeviceAddressMutex());
            s.m_strDeviceAddress = m_strServerIP;
            // Only the leading number of the port text is used, narrowed to 16 bits.
            s.m_wWebPort = static_cast<uint16_t>(LeadingInt(m_strPort));
            s.m_strLoginUser = m_strUserName;
            s.m_strLoginPassword = m_strPassword;
        }
    }

    // The worker gets copies of user and password, so it never reads window members while the UI
    // thread edits them.
    if (!m_login.Start("LoginWindow", [services = m_services, user = m_strUserName,
                                       password = m_strPassword](std::stop_token stop, const auto &) {
            return services->Login(user, password, stop);
        }))
        return; // no thread: the window stays idle
    // The bar advances at once and then every 350 ms.
    OnAnimate();
    m_pAnimateTimer->start(static_cast<int>(Ms(Timing::LoginAnimateInterval)));
    update();
}

void LoginDialog::OnAnimate()
{
    m_bAnimating = true;
    // Wraps from 17 back to 0; the first call after Connect moves 0 to 1.
    m_byRunPos = m_byRunPos >= kRunSteps - 1 ? 0 : m_byRunPos + 1;
    // Repaints only the bar strip, from (74, 245) to the window's bottom right.
    update(QRect(kBarX, kBarY, kWidth - kBarX, kHeight - kBarY));
}

void LoginDialog::OnLoginFinished(LoginResult result)
{
    if (result.outcome == LoginOutcome::ExchangeFailed) {
        // A failed exchange with status 202 shows "Too many user"; every other failed exchange and
        // a missing session show the generic text.
        OnLoginFailed(result.status == 202 ? 2 : 1);
        return;
    }
    if (result.outcome == LoginOutcome::NoSession) {
        OnLoginFailed(1);
        return;
    }
    // The session values land in the state object; an unsupported product stays stored.
    if (g_lpApp) {
        LoginReplyValues stored = result.values;
        // The MAC text and host name are held back so an unsupported product does not store them.
        stored.macText.reset();
        stored.hostName.reset();
        StoreLoginReply(*g_lpApp, stored);
        // The product check reads the family just stored, so it must follow the first
        // StoreLoginReply.
        if (result.values.productId && CurrentModelFamily() == ModelFamily::None) {
            OnLoginFailed(3);
            return;
        }
        LoginReplyValues rest;
        rest.macText = result.values.macText;
        rest.hostName = result.values.hostName;
        StoreLoginReply(*g_lpApp, rest);
        if (result.values.macText) {
            if (const std::optional<MacMark> mark = LastMacMark(*result.values.macText)) {
                g_lpApp->m_Setting.m_wLastMac1 = mark->mac1;
                g_lpApp->m_Setting.m_wLastMac2 = mark->mac2;
            }
        }
        g_lpApp->w_LoginResult = 30;
    }
    // Accepts even without a state object; done then leaves the worker and timer alone.
    accept();
}

void LoginDialog::OnLoginFailed(int code)
{
    m_bAnimating = false;
    m_pAnimateTimer->stop();
    // A code outside 1 to 3 only stops the bar and leaves any earlier text as it was.
    if (code >= 1 && code <= 3) {
        m_strFailure = kFailureTexts[code];
        m_bShowFailure = true;
    }
    update();
}

void LoginDialog::OnCancelButton()
{
    reject();
}

void LoginDialog::done(int result)
{
    // An Accepted end comes only from OnLoginFinished, after the worker has already delivered its
    // result.
    if (result != Accepted) {
        m_login.Stop(); // a result still queued is dropped
        m_pAnimateTimer->stop();
    }
    QDialog::done(result);
}

void LoginDialog::OnPortChange()
{
    UpdateData(true);
    std::string text = m_pPort->text().toStdString();
    // An emptied edit stays empty; m_strPort is then empty from UpdateData.
    if (text.empty())
        return;
    FilterDigits(text, 1);
    if (!text.empty())
        m_iPort = std::clamp(LeadingInt(text), 0, 9999);
    m_iPort = std::clamp(m_iPort, 0, 9999);
    m_strPort = std::to_string(m_iPort);
    m_pPort->setText(ToQString(m_strPort));
    // Keeps the caret at the end after the text is replaced.
    m_pPort->setCursorPosition(static_cast<int>(m_pPort->text().size()));
}

void LoginDialog::OnAddressButton()
{
    const LoginDialogServices::AddressBookEnd end = m_services->RunAddressBook(this);
    // A book that cannot be read ends at once: say why, or the button seems dead.
    if (!end.failure.empty())
        GetNotifier().ShowMessage(end.failure);
    if (!end.choice)
        return;
    // Reads the edits first so the password typed so far survives the UpdateData(false) below.
    UpdateData(true); // what is typed in the other edits stays
    m_strUserName = end.choice->user;
    m_strServerIP = end.choice->address;
    m_strPort = std::to_string(end.choice->port);
    UpdateData(false);
}

void LoginDialog::OnSearchButton()
{
    UpdateData(true);
    // Unlike Connect, a chosen device goes into the settings at once, before any login.
    if (const std::optional<LoginDialogServices::FoundDevice> device = m_services->RunDeviceSearch(this)) {
        m_strPort = std::to_string(device->webPort);
        m_strServerIP = device->address;
        if (g_lpApp) {
            std::lock_guard lock(DeviceAddressMutex());
            g_lpApp->m_Setting.m_wWebPort = device->webPort;
            g_lpApp->m_Setting.m_strDeviceAddress = device->address;
        }
    }
    // Runs even when the search was cancelled, rewriting the edits with what was just read from
    // them.
    UpdateData(false);
}

void LoginDialog::OnPlayerButton()
{
    const std::string folder = g_lpApp ? g_lpApp->m_Setting.m_strProgramFolder : std::string();
    const std::string recordPath = g_lpApp ? g_lpApp->m_Setting.m_strRecordPath : std::string();
    const std::string newest = FindNewestRecording(recordPath);
    std::vector<std::string> args;
    if (!newest.empty())
        args.push_back(newest);
    // The program folder is joined with no separator, so it must end with one; the newest
    // recording, if any, is the only argument.
    const SpawnResult started = m_services->SpawnPlayer(folder + "VideoPlayer", args);
    if (!started.ok) {
        DebugTraceLine("LoginDialog::OnPlayerButton: " + started.error);
        ShowTextId(4098);
    }
}

void LoginDialog::OnCopyProgramButton()
{
    const std::optional<std::string> chosen = m_services->PickFolder(this, "/");
    if (!chosen)
        return;
    std::string destination = *chosen;
    // Guarantees one trailing "/" so "BMP" becomes a subfolder of the chosen folder.
    if (destination.empty() || destination.back() != '/')
        destination.push_back('/');
    std::error_code ec;
    // Other errors are ignored too; the copy window runs either way.
    fs::create_directory(destination + "BMP", ec); // an existing folder is no error
    const std::string source = g_lpApp ? g_lpApp->m_Setting.m_strProgramFolder : std::string();
    m_services->RunProgramCopy(this, source, destination);
}

void LoginDialog::OnUpgradeFirmwareButton()
{
    UpdateData(true);
    if (m_strUserName.empty() || m_strPassword.empty()) {
        ShowTextId(4081);
        return;
    }
    // The pop-up logs in by itself and fills the level, model and firmware read below; without
    // IDOK nothing more happens.
    if (!m_services->RunConnectPopup(this, {m_strUserName, m_strPassword, m_strServerIP, m_strPort}))
        return;
    // Without a state object the level is 0, which UpgradeGateRefusal always refuses.
    const uint16_t level = g_lpApp ? g_lpApp->w_UserLevel.load() : 0;
    const std::string firmware = CurrentFirmware();
    if (const std::string refusal = UpgradeGateRefusal(level, CurrentModelFamily(), firmware); !refusal.empty()) {
        GetNotifier().ShowMessage(refusal);
        return;
    }
    m_services->RunUpgradeDialog(UpgradeContextOfLogin());
}

UpgradeDialogContext LoginDialog::UpgradeContextOfLogin()
{
    UpgradeDialogContext context;
    context.family = CurrentModelFamily();
    context.productId = CurrentProductId();
    context.firmware = CurrentFirmware();
    // Without a state object only model, product, firmware and session are filled.
    context.sessionId = g_szSessionID.Get(); // the login just made
    if (!g_lpApp)
        return context;
    AppState &app = *g_lpApp;
    {
        std::lock_guard lock(DeviceAddressMutex());
        context.deviceAddress = app.m_Setting.m_strDeviceAddress;
        context.webPort = app.m_Setting.m_wWebPort;
    }
    // These pointers and the save callback refer into g_lpApp's settings, so the upgrade window
    // edits them in place and must not outlive the state object.
    context.upgradeFWPath = &app.m_Setting.m_strUpgradeFWPath;
    context.upgradeDvrFWPath = &app.m_Setting.m_strUpgradeDvrFWPath;
    context.saveSettings = [&app] { app.m_Setting.Save(app.m_byTurboStep); };
    return context;
}

} // namespace vexlo
