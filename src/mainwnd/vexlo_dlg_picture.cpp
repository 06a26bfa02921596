// The main window's picture and recording commands (snapshot, manual record,
// resolution, image quality) and the PTZ hot-point click. UI thread; the
// device commands block the window until their exchange ends.
#include "mainwnd/app_access.h"
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "mainwnd/hot_point.h"
#include "mainwnd/panel_commands.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "recording/recorders.h"

namespace vexlo {

namespace {

// Copies a layout rectangle's edges as they stand into the left, top, right, bottom form the
// hot-point code takes.
HotPointRect FromLtrb(const LtrbRect &r)
{
    return HotPointRect{r.left, r.top, r.right, r.bottom};
}

// Right and bottom are position plus size, so a rectangle at (10,20) sized 100×50 becomes
// 10,20,110,70.
HotPointRect FromQRect(const QRect &r)
{
    return HotPointRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

} // namespace

// A control that is not found is skipped, so callers need not check it first.
void CVexloDlg::SetControlState(int id, int state)
{
    if (CVtxButton *button = FindControl(id))
        button->SetState(state);
}

void CVexloDlg::OnSnapshoot()
{
    AppState &app = App();
    // With no running stream there is no frame to save or record.
    if (!app.m_bStreamRunning.load()) {
        ShowTextId(kPanelMsgConnectFirst);
        return;
    }
    // The frame drawer saves the next frame it draws.
    app.m_bSnapshotRequest = 1;
}

void CVexloDlg::OnRecord()
{
    AppState &app = App();
    if (!app.m_bStreamRunning.load()) {
        ShowTextId(kPanelMsgConnectFirst);
        return;
    }
    // A null recorder means the manual recorder was not built; the command reports that and stops.
    CUserRecord *recorder = m_Links.userRecord;
    if (!recorder) {
        NotBuilt("manual recorder", kControlRecord);
        return;
    }
    std::string record, recording;
    // The control's text splits into two tool tips: the first is shown while idle, the second
    // while recording.
    LoadSplitString(kControlRecord, record, recording);
    // A recording counts from the moment its file exists: the recorder thread
    // sets m_bRecording only when it takes up the file.
    if (!recorder->m_bRecording.load() && !recorder->IsFileOpen()) {
        std::string folder = app.m_Setting.m_strRecordPath;
        // On a failed start the flag is cleared again, so the next press tries a new start rather
        // than a stop.
        if (!recorder->StartRecord(folder, app.m_byRecordType.load())) {
            recorder->m_bRecording = 0;
            ShowTextId(kPanelMsgRecordFailed);
            return;
        }
        SetControlToolTip(kControlRecord, recording);
        SetControlState(kControlRecord, 1);
    } else {
        // Either the flag or an open file counts as recording, so this press stops it; the button
        // and tip go back first.
        SetControlToolTip(kControlRecord, record);
        SetControlState(kControlRecord, 0);
        recorder->StopRecord();
    }
}

// Steps a picture setting to its next index and sends it, keeping the index and button in step
// with the device: with old 2 and next 3, the index becomes 3 before the send and returns to 2 if
// the send fails. With no next value, only the button is set back to the old index.
void CVexloDlg::StepPictureSetting(std::atomic<int32_t> &index, std::optional<int32_t> (*nextIndex)(int32_t),
    CgiRequest (*request)(std::string_view sessionId, int32_t value), int controlId, int failedTextId)
{
    const int32_t old = index.load();
    const std::optional<int32_t> next = nextIndex(old);
    if (!next) {
        SetControlState(controlId, old);
        return;
    }
    index = *next;
    if (!SendSessionCommand(request(g_szSessionID.Get(), *next))) {
        index = old;
        SetControlState(controlId, old);
        ShowTextId(failedTextId);
        return;
    }
    SetControlState(controlId, *next);
}

void CVexloDlg::OnResol()
{
    // The layout follows when pictures of the new size arrive.
    StepPictureSetting(App().m_Setting.m_iImageResolution, NextResolutionIndex, ResolutionRequest,
        kControlResolution, kPanelMsgResolutionFailed);
}

void CVexloDlg::OnQuility()
{
    StepPictureSetting(App().m_Setting.m_iAlarmTriggerQuality, NextQualityIndex, QualityRequest,
        kControlQuality, kPanelMsgQualityFailed);
}

// Always returns 0. Nothing is sent when the click misses the tested area or the current device
// yields no command body.
intptr_t CVexloDlg::OnHotPointClick()
{
    AppState &app = App();
    const bool fullScreen = IsFullScreenShown();
    const HotPointRect video = FromLtrb(LayoutRowOf(app.m_wLayoutMode).rcVideo);
    const HotPointRect workArea = FromQRect(m_rcWorkArea);
    const int x = app.m_wHotPointX.load();
    const int y = app.m_wHotPointY.load();
    // In full screen the click is tested against the work area, otherwise against the layout's
    // video area.
    const std::optional<HotPointZone> zone = HotPointZoneOf(fullScreen ? workArea : video, fullScreen, x, y);
    if (!zone)
        return 0;
    const HotPointMark mark = HotPointMarker(video, workArea, fullScreen, app.m_bySizeIndex.load(), x, y);
    app.m_wHotPointMark[0] = mark.x;
    app.m_wHotPointMark[1] = mark.y;

    Rs485Target target;
    target.family = CurrentModelFamily();
    target.multiChannel = IsMultiChannelDevice() != 0;
    target.devices = app.C_ControlD.Snapshot();
    target.sessionId = g_szSessionID.Get();
    // The body is built from the same device snapshot that the request's target carries.
    const AttachedDeviceEntry &current = target.devices.entries[target.devices.current];
    const std::optional<Rs485Body> body = HotPointBody(current.byDeviceType, current.byAddress,
                                                       UserClassRowOf(app.m_byUserClass).byRank, zone->zone);
    if (!body)
        return 0;
    if (!SendRs485Request(HotPointRequest(target), body->bytes.data(), body->length)) {
        ShowTextId(kPanelMsgSendFailed);
        return 0;
    }
    // Only a sent command starts the mark's frame count.
    app.m_wHotPointMarkFrames = kHotPointMarkFrames;
    return 0;
}

} // namespace vexlo
