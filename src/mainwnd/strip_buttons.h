// The channel strip's and the function panel's views over the main window's
// skinned buttons. Calls from the UI thread act at once; calls from worker
// threads are queued to the window and never wait for it (a queued call to a
// window that has gone is dropped).
#pragma once

#include "mainwnd/channel_bar.h"
#include "ui/vtx_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <span>

namespace vexlo {

class CChannelStripButtons final : public IChannelStripView {
public:
    // `buttons` belong to `window`; a click sends the button's control id to
    // `onCommand`; `deviceModified` runs on the UI thread after the strip has
    // followed a new channel of the stream.
    CChannelStripButtons(QWidget *window, std::span<CVtxButton> buttons, std::function<void(int id)> onCommand,
                         std::function<void()> deviceModified);

    void CreateButton(int j, const ChannelStripEntry &entry, const StripRect &rect, bool visible) override;
    void Place(const std::vector<StripPlacement> &plan) override;
    void ShowAll(bool show) override;
    void SetButtonState(int j, int state) override;
    void FollowStream(uint8_t channel) override;

private:
    void OnUiThread(std::function<void()> call);

    QPointer<QWidget> m_window;
    std::span<CVtxButton> m_buttons;
    std::function<void(int)> m_onCommand;
    std::function<void()> m_deviceModified;
    int m_created = 0;
};

class CFunctionPanelButtons final : public IFunctionPanelView {
public:
    CFunctionPanelButtons(QWidget *window, std::span<CVtxButton> buttons, std::function<void(int id)> onCommand);

    void CreateButton(int i, const FunctionButtonRow &row, const StripRect &rect, const std::string &toolTip) override;
    void LoadFaces(int i, const FunctionFaces &faces) override;
    void Place(int i, const StripRect &rect) override;
    void ShowAll(bool show) override;
    void SetButtonState(int i, int state) override;

private:
    QPointer<QWidget> m_window;
    std::span<CVtxButton> m_buttons;
    std::function<void(int)> m_onCommand;
    int m_created = 0;
};

} // namespace vexlo
