/*
 * Passes the setup sheet's live-view requests on to the application state. The row's channel
 * switch follows the case that PlanChannelSwitch picks, and the video mode is an atomic read.
 */
#include "mainwnd/setup_live_view.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/remote_keys.h"
#include "setup_core/detection_model.h"

namespace vexlo {

void SetupLiveView::ShowChannelOfRow(int row)
{
    switch (PlanChannelSwitch(m_app.C_ControlD.IsCurrentChannelDevice() != 0, CurrentProductId(),
                              m_app.m_bMultiChannel != 0, ChannelBar().CurrentChannel())) {
    case ChannelSwitch::None:
        break;
    case ChannelSwitch::DeviceKey:
        SendDeviceKey(0, static_cast<uint16_t>(row));
        break;
    case ChannelSwitch::SelectChannel:
        // Rows count from 0 and strip channels from 1, so row 0 selects channel 1.
        ChannelBar().SelectChannel(static_cast<uint8_t>(row + 1));
        break;
    }
}

uint8_t SetupLiveView::VideoMode() const
{
    return m_app.m_byVideoMode.load();
}

} // namespace vexlo
