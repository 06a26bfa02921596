#include "backup/backup_progress_dialog.h"

#include "core/text_table.h"
#include "net/sys_cfg.h"
#include "setup_core/sheet_progress.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

namespace vexlo {

bool SendsCancelRequest(bool finished, ModelFamily family, std::string_view firmware)
{
    return !finished && family == ModelFamily::A && FirmwareAtLeast(firmware, "1043");
}

std::string BackupStatusText(int code)
{
    switch (code) {
    case kBackupConnectFailed: return std::string(LoadText(4065));
    case kBackupFileFailed: return std::string(LoadText(4105));
    case kBackupReceiveFailed: return std::string(LoadText(4106));
    case kBackupNoData: return std::string(LoadText(4107));
    case kBackupComplete: return "Download process is finished";
    case kBackupDeviceAbort: return std::string(LoadText(4115));
    case kBackupWritingCd: return "Writing cd ...";
    default: return "";
    }
}

CBackupProgressDialog::CBackupProgressDialog(BackupDownloadRequest request, const DeviceSession &session,
                                             CommandExchange &commands, QWidget *parent, IPlayerLink *player,
                                             IDiscWriter *cd, std::shared_ptr<SheetProgressBlock> sheetProgress,
                                             float uiScale)
    : QDialog(parent), m_request(std::move(request)), m_session(session), m_commands(commands), m_pPlayer(player),
      m_pCd(cd), m_pSheetProgress(std::move(sheetProgress)),
      m_worker(Timing::BackupStopWait, [this](int code) { OnBackupProgress(code, 0); },
               [this](Progress p) { OnBackupProgress(p.code, p.value); })
{
    setWindowTitle(QStringLiteral("DVR-Network Backup"));
    setModal(true);
    m_pStatus = new QLabel(this);
    m_pStatus->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    m_pStatus->setFont(font);
    m_pPlay = new QPushButton(QStringLiteral("PLAY"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pPlay->hide();
    connect(m_pPlay, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    const float s = uiScale;
    PlaceDlu(m_pStatus, 5, 5, 207, 12, s);
    PlaceDlu(m_pPlay, 117, 51, 46, 13, s);
    PlaceDlu(m_pCancel, 166, 51, 46, 13, s);
    resize(DialogUnitRect(0, 0, 217, 69, s).size());
}

CBackupProgressDialog::~CBackupProgressDialog()
{
    m_worker.Stop();
}

bool CBackupProgressDialog::OnInitDialog()
{
    m_finished->store(false);
    if (m_pPlayer)
        m_pPlayer->BeginDownload(); // START to a linked player
    // The body gets copies; the player link and the disc writer outlive the
    // dialog's worker (the destructor joins it first).
    const BackupDownloadRequest request = m_request;
    const std::shared_ptr<std::atomic<bool>> finished = m_finished;
    IPlayerLink *player = m_pPlayer;
    IDiscWriter *cd = m_pCd;
    const std::shared_ptr<SheetProgressBlock> sheetProgress = m_pSheetProgress;
    return m_worker.Start("DownloadFileThread", [request, finished, player, cd, sheetProgress](std::stop_token stop,
                                                                                               const auto &report) {
        BackupReports reports;
        // The download reports its percent after every block (thousands per
        // second); only a change goes on, so the sheet's bar and the UI
        // thread see one report per percent, not one per block.
        reports.progress = [&report, last = -1](int code, int value) mutable {
            if (code == kBackupProgress && std::exchange(last, value) == value)
                return;
            report(Progress{code, value});
        };
        reports.sheet = [&sheetProgress, last = -1](int32_t command, int32_t value) mutable {
            if (command == kProgressSetPos) {
                if (std::exchange(last, value) == value)
                    return;
            } else {
                last = -1; // a start, range or clear puts the bar back to 0
            }
            if (sheetProgress)
                sheetProgress->Send(command, value);
        };
        reports.finished = finished.get();
        reports.player = player;
        reports.cd = cd;
        return RunBackupDownload(request, stop, reports);
    });
}

void CBackupProgressDialog::OnBackupProgress(int code, int /*value*/)
{
    if (code == kBackupStopped)
        return;
    m_iLastCode = code;
    if (code == kBackupProgress)
        return; // the percent goes to the sheet's bar
    m_strStatus = BackupStatusText(code);
    m_pStatus->setText(ToQString(m_strStatus));
    if (code == kBackupWritingCd)
        return; // the Cancel caption stays
    if (code == kBackupComplete) {
        m_pPlay->setEnabled(true);
        if (!(m_pPlayer && m_pPlayer->PlayerFollows()))
            m_pPlay->show();
    }
    m_pCancel->setText(QStringLiteral("Exit"));
}

void CBackupProgressDialog::OnCancel()
{
    const bool finished = m_finished->load();
    const bool abortBurn = finished && m_request.copyToCd && m_pCd;
    if (abortBurn)
        m_pCd->Abort(); // before the join: a burn under way returns
    m_worker.Stop();    // a receive under way ends at once
    if (SendsCancelRequest(finished, m_session.Family(), m_session.firmware)) {
        CgiRequest cancel(kCgiCancelNB);
        const std::string sid = m_commands.SessionId();
        if (!sid.empty())
            cancel.AddParam("Cookie", sid);
        m_commands.Send(cancel); // its result does not matter
    } else if (abortBurn && m_pSheetProgress) {
        m_pSheetProgress->Send(kProgressClear);
    }
    done(0);
}

} // namespace vexlo
