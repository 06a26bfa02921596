/*
 * Connects a CLocalRecording to the rest of the client. The links read the application's settings
 * and picture size through g_lpApp. The AppParts hooks run each recording step (buffers,
 * per-session resources, threads, stops) over the ring and the three recorders in a fixed order.
 */
#include "recording/recording_parts.h"

#include "core/app_state.h"
#include "recording/system_config.h"

namespace vexlo {

void ConnectRecordingParts(AppParts &parts, CLocalRecording &rec)
{
    // Read on the recorder and compose threads while a session runs.
    rec.m_Links.deviceAddress = [] {
        // Without the application object the recorders get an empty text.
        if (!g_lpApp)
            return std::string();
        // Copied under the device-address mutex, so a concurrent settings change is not read
        // half-written.
        std::lock_guard lock(DeviceAddressMutex());
        return g_lpApp->m_Setting.m_strDeviceAddress;
    };
    rec.m_Links.loginUser = [] {
        if (!g_lpApp)
            return std::string();
        std::lock_guard lock(DeviceAddressMutex());
        return g_lpApp->m_Setting.m_strLoginUser;
    };
    // An atomic load at feed time; 0 without the application object.
    rec.m_Links.selectedChannel = [] { return g_lpApp ? g_lpApp->m_Setting.m_bySelectedChannel.load() : uint8_t{0}; };
    rec.m_Links.imageSize = [](uint16_t &width, uint16_t &height) {
        // Without the application object, width and height keep the 0 the feed cleared them to.
        if (g_lpApp) {
            width = g_lpApp->m_wImageWidth;
            height = g_lpApp->m_wImageHeight;
        }
    };

    parts.allocateRecorderBuffers = [&rec] {
        // Every allocation runs even after an earlier one failed; the result is true only when all
        // four succeeded.
        const bool ring = rec.m_PreAlarmRing.AllocateBuffer() == 1;
        const bool alarm = rec.m_AlarmRecord.AllocateBuffer() == 1;
        const bool user = rec.m_UserRecord.AllocateBuffer() == 1;
        const bool sch = rec.m_SchRecord.AllocateBuffer() == 1;
        return ring && alarm && user && sch;
    };
    parts.freeRecorderBuffers = [&rec] {
        rec.m_PreAlarmRing.FreeBuffer();
        rec.m_AlarmRecord.FreeBuffer();
        rec.m_UserRecord.FreeBuffer(); // completes a manual recording nobody resumed
        rec.m_SchRecord.FreeBuffer();
        TheSystemConfig().AlarmDB_FreeBuffer();
    };
    parts.createRecorderResources = [&rec] {
        rec.m_AlarmRecord.CreateResource();
        rec.m_UserRecord.CreateResource();
        rec.m_SchRecord.CreateResource();
    };
    parts.exitRecorderResources = [&rec] {
        rec.m_AlarmRecord.ExitResource();
        rec.m_UserRecord.ExitResource();
        rec.m_SchRecord.ExitResource();
    };
    // The schedule recorder gets no thread.
    parts.createRecorderThreads = [&rec](uint8_t recordType) {
        rec.m_AlarmRecord.CreateThread(recordType);
        rec.m_UserRecord.CreateThread(recordType);
    };
    parts.exitRecorderThreads = [&rec] {
        rec.m_AlarmRecord.ExitThread();
        rec.m_UserRecord.ExitThread();
        rec.m_SchRecord.ExitThread();
    };
    parts.stopRecordingsForReLogin = [&rec] {
        // A re-login stops only the alarm and schedule recorders; the manual recording is left for
        // ResumeRecord.
        rec.m_AlarmRecord.AbortRecord();
        rec.m_SchRecord.StopRecord();
    };
    // The main window's close: every recording file is closed before the
    // session's threads go.
    parts.stopRecordingsForClose = [&rec] {
        rec.m_AlarmRecord.AbortRecord();
        rec.m_UserRecord.StopRecord();
        rec.m_SchRecord.StopRecord();
    };
}

} // namespace vexlo
