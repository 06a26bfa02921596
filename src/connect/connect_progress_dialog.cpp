#include "connect/connect_progress_dialog.h"

#include "core/helpers.h"
#include "core/text_table.h"
#include "platform/timings.h"
#include "ui/qt_text.h"

#include <QFontInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vexlo {
namespace {

constexpr int kConnectWordText = 8532; // "Connect\nStop_Connect"
constexpr int kWidth = 150;
constexpr int kHeight = 25;

// The first blank-delimited word of the text.
QString ConnectWord()
{
    const QString text = QString::fromUtf8(LoadText(kConnectWordText));
    return text.simplified().section(QLatin1Char(' '), 0, 0);
}

} // namespace

CConnectProgressDialog::CConnectProgressDialog(QWidget *parent, LoginTarget target, LoginRoutine login)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint)
    , m_target(std::move(target))
    , m_login(login ? std::move(login) : LoginRoutine(LoginThreadProc))
    , m_worker(Timing::LoginThreadStopWait, [this](int result) { OnConnectResult(result); })
{
    setModal(true);
    setFixedSize(kWidth, kHeight);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("IDC_CONNECT_TEXT"));
    m_pText->setTextFormat(Qt::PlainText); // the host text is the user's
    // "Connect", a dotted address and the dots fit the 150-pixel pop-up in
    // letters one pixel smaller than the client's.
    QFont font = m_pText->font();
    font.setPixelSize(std::max(1, QFontInfo(font).pixelSize() - 1));
    m_pText->setFont(font);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_pText);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CConnectProgressDialog::OnTimer);
}

CConnectProgressDialog::~CConnectProgressDialog()
{
    m_worker.Stop();
    WipeText(m_target.password);
}

int CConnectProgressDialog::exec()
{
    m_pText->setText(m_strText);
    m_pTimer->start(static_cast<int>(Ms(Timing::ConnectAnimateInterval)));
    // The worker takes the password over; the pop-up keeps no copy.
    const bool started = m_worker.Start("Login", [login = m_login, target = m_target](std::stop_token stop,
                                                                                     const auto &) mutable {
        return login(std::move(stop), std::move(target));
    });
    WipeText(m_target.password);
    if (!started) {
        m_pTimer->stop();
        setResult(-1);
        return -1;
    }
    return QDialog::exec();
}

void CConnectProgressDialog::reject()
{
    // No cancel control: Escape or closing ends the attempt the user gave up.
    m_worker.Stop();
    m_pTimer->stop();
    done(-1);
}

void CConnectProgressDialog::OnTimer()
{
    const int dots = m_nDotCount % 4 + 1;
    m_strText = ConnectWord() + QLatin1Char(' ') + ToQString(m_target.host) + QLatin1Char(' ')
        + QString(dots, QLatin1Char('.'));
    ++m_nDotCount;
    m_pText->setText(m_strText);
}

bool CConnectProgressDialog::Animating() const
{
    return m_pTimer->isActive();
}

void CConnectProgressDialog::OnConnectResult(int result)
{
    m_pTimer->stop();
    done(result);
}

} // namespace vexlo
