/*
 * Binds the channel strip's and the function panel's abstract views to a window's array of skinned
 * CVtxButton slots. CreateButton builds a button in its slot and connects its click only the first
 * time. m_created is one past the highest slot created so far, and every later call ignores
 * indices at or past it. The channel strip's place, show and stream-follow calls go to the
 * window's thread through CallOnThreadOf. The function panel's calls act on the buttons directly.
 */
#include "mainwnd/strip_buttons.h"

#include "core/app_state.h"
#include "core/text_table.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"


namespace vexlo {
namespace {

QRect ToRect(const StripRect &r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

void Wire(CVtxButton &button, const std::function<void(int)> &onCommand)
{
    // An empty handler leaves the button unconnected. The lambda holds its own copy of the
    // handler, so the caller's reference need not outlive the connection.
    if (onCommand)
        QObject::connect(&button, &QAbstractButton::clicked, &button,
                         [onCommand, b = &button] { onCommand(b->ControlId()); });
}

} // namespace

// ---- Channel strip ----

CChannelStripButtons::CChannelStripButtons(QWidget *window, std::span<CVtxButton> buttons,
                                           std::function<void(int)> onCommand, std::function<void()> deviceModified)
    : m_window(window), m_buttons(buttons), m_onCommand(std::move(onCommand)),
      m_deviceModified(std::move(deviceModified))
{
}

void CChannelStripButtons::OnUiThread(std::function<void()> call)
{
    // QPointer reads null once the window is destroyed, so the call is dropped rather than queued
    // to a dead object.
    QWidget *window = m_window.data();
    if (!window)
        return;
    CallOnThreadOf(window, std::move(call));
}

void CChannelStripButtons::CreateButton(int j, const ChannelStripEntry &entry, const StripRect &rect, bool visible)
{
    if (j < 0 || static_cast<size_t>(j) >= m_buttons.size() || !m_window)
        return;
    CVtxButton &button = m_buttons[j];
    button.Create(m_window, ToRect(rect), entry.controlId);
    button.setToolTip(ToQString(LoadText(entry.tooltipId)));
    // Faces 0 and 1 form the first state's pair, and faces 2 and 3 form the second's.
    const StatePair pairs[2] = {{entry.faces[0], entry.faces[1]}, {entry.faces[2], entry.faces[3]}};
    button.LoadButtonBitmap(2, pairs, VTXBS_STATES_HOVER); // a face that does not load is left out
    button.setVisible(visible);
    // Re-creating a slot that is already below m_created skips the connect, so one click is not
    // delivered twice.
    if (j >= m_created) {
        Wire(button, m_onCommand);
        m_created = j + 1;
    }
}

void CChannelStripButtons::Place(const std::vector<StripPlacement> &plan)
{
    // The plan is captured by value because the caller's vector may be gone when the queued call
    // runs. Plan entries past the created buttons are ignored.
    OnUiThread([this, plan] {
        for (size_t j = 0; j < plan.size() && j < static_cast<size_t>(m_created); ++j) {
            CVtxButton &button = m_buttons[j];
            if (plan[j].visible) {
                button.setGeometry(ToRect(plan[j].rect));
                button.show();
            } else {
                button.hide();
            }
        }
    });
}

void CChannelStripButtons::ShowAll(bool show)
{
    OnUiThread([this, show] {
        for (int j = 0; j < m_created; ++j)
            m_buttons[j].setVisible(show);
    });
}

void CChannelStripButtons::SetButtonState(int j, int state)
{
    // SetState may be called from any thread; it queues its own repaint.
    if (j >= 0 && j < m_created)
        m_buttons[j].SetState(state);
}

void CChannelStripButtons::FollowStream(uint8_t channel)
{
    // The selected channel is written on the UI thread before the device-modified callback runs,
    // so the callback reads the new channel.
    OnUiThread([this, channel] {
        if (g_lpApp)
            g_lpApp->m_Setting.m_bySelectedChannel = channel;
        if (m_deviceModified)
            m_deviceModified();
    });
}

// ---- Function panel ----

CFunctionPanelButtons::CFunctionPanelButtons(QWidget *window, std::span<CVtxButton> buttons,
                                             std::function<void(int)> onCommand)
    : m_window(window), m_buttons(buttons), m_onCommand(std::move(onCommand))
{
}

void CFunctionPanelButtons::CreateButton(int i, const FunctionButtonRow &row, const StripRect &rect,
                                         const std::string &toolTip)
{
    if (i < 0 || static_cast<size_t>(i) >= m_buttons.size() || !m_window)
        return;
    CVtxButton &button = m_buttons[i];
    button.Create(m_window, ToRect(rect), row.controlId);
    button.setToolTip(ToQString(toolTip));
    button.show();
    if (i >= m_created) {
        Wire(button, m_onCommand);
        m_created = i + 1;
    }
}

void CFunctionPanelButtons::LoadFaces(int i, const FunctionFaces &faces)
{
    // Slots that were never created are ignored, so faces cannot reach an unbuilt button.
    if (i < 0 || i >= m_created)
        return;
    CVtxButton &button = m_buttons[i];
    button.setEnabled(faces.enabled);
    if (faces.threeImage) {
        button.LoadButtonBitmap(faces.names[0], faces.names[1], faces.names[2], faces.style);
        return;
    }
    StatePair pairs[3];
    // `pairs` holds only three states. With states 2, names 0/1 make the first pair and names 2/3
    // the second, and a larger count is cut to 3.
    const uint16_t states = std::min<uint16_t>(faces.states, 3);
    for (uint16_t s = 0; s < states; ++s)
        pairs[s] = {faces.names[2 * s], faces.names[2 * s + 1]};
    button.LoadButtonBitmap(states, pairs, faces.style);
}

void CFunctionPanelButtons::Place(int i, const StripRect &rect)
{
    if (i >= 0 && i < m_created)
        m_buttons[i].setGeometry(ToRect(rect));
}

void CFunctionPanelButtons::ShowAll(bool show)
{
    for (int i = 0; i < m_created; ++i)
        m_buttons[i].setVisible(show);
}

void CFunctionPanelButtons::SetButtonState(int i, int state)
{
    if (i >= 0 && i < m_created)
        m_buttons[i].SetState(state);
}

} // namespace vexlo
