/*
 * Keeps the main window's channel strip and function-button panel as two process-wide objects,
 * each guarding its state and view pointer with a mutex and calling the view while holding it.
 * Build fills the state from the current product and model family, Detach empties it so later
 * calls reach no view, and the other methods re-place, scroll, show or restyle buttons from that
 * state. A channel click only sends a request to the device; the current channel, the pressed
 * button and the attached-device choice change when the stream reports the channel through
 * SyncFromStream.
 */
#include "mainwnd/channel_bar.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/panel_commands.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "net/login_exchange.h"

#include <atomic>

namespace vexlo {
namespace {

constexpr int kRecordTextId = 1005;   // "RECORD$RECORDING"
constexpr uint32_t kRecordStateFlag = 0x20;

uint8_t SizeIndex()
{
    // Without a state object the strip plans for size 0.
    return g_lpApp ? g_lpApp->m_bySizeIndex.load() : 0;
}

// "Selected Channel" within the product's channels; the value it holds after.
uint8_t ClampSelected(std::string_view product, std::atomic<uint8_t> &selected)
{
    // A channel the strip chose meanwhile is clamped in its turn, not overwritten.
    uint8_t value = selected.load();
    // When another thread changed the value, compare_exchange_weak reloads it and that value is
    // clamped in its turn; a spurious failure just retries. A value already in range is never
    // written.
    for (;;) {
        const uint8_t clamped = ClampSelectedChannel(product, value);
        if (clamped == value || selected.compare_exchange_weak(value, clamped))
            return clamped;
    }
}

} // namespace

// ---- CChannelBar ----

CChannelBar &ChannelBar()
{
    static CChannelBar bar;
    return bar;
}

CChannelBar::State CChannelBar::Get() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

int CChannelBar::Build(IChannelStripView *view)
{
    AppState &app = *g_lpApp;
    std::atomic<uint8_t> &setting = app.m_Setting.m_bySelectedChannel;
    std::lock_guard lock(m_mutex);
    // Everything is reset first, so a family with no strip, or family A without a strip model,
    // ends disabled with count 0 while still returning 1.
    m_state = State{};
    m_state.product = CurrentProductId();
    m_state.view = view;
    const ModelFamily family = CurrentModelFamily();
    if (family == ModelFamily::A && IsMultiChannelDevice()) {
        const ChannelStripModel *model = StripModelOf(m_state.product);
        if (!model)
            return 1;
        const uint8_t selected = ClampSelected(m_state.product, setting);
        m_state.enabled = true;
        m_state.count = static_cast<uint8_t>(model->entries.size());
        for (size_t j = 0; j < model->entries.size(); ++j) {
            const ChannelStripEntry &e = model->entries[j];
            if (view) {
                view->CreateButton(static_cast<int>(j), e, {model->left, kStripTop, e.width, e.height}, false);
                // State 0 marks the selected button and 1 the others; family A numbers its buttons
                // from channel 0.
                view->SetButtonState(static_cast<int>(j), j == selected ? 0 : 1);
            }
        }
        m_state.current = m_state.firstVisible = selected;
        if (view)
            view->Place(PlanStripLayout(m_state.product, SizeIndex(), m_state.firstVisible));
    } else if (family == ModelFamily::B) {
        const uint8_t selected = ClampSelected(m_state.product, setting);
        m_state.enabled = true;
        m_state.count = 2;
        const auto entries = VideoServerStrip();
        for (size_t j = 0; j < entries.size(); ++j) {
            if (view) {
                view->CreateButton(static_cast<int>(j), entries[j], VideoServerStripRect(static_cast<int>(j)), true);
                // Family B's two buttons stand for channels 1 and 2: a stored channel of 2 presses
                // button 1.
                view->SetButtonState(static_cast<int>(j), j + 1 == selected ? 0 : 1);
            }
        }
        m_state.current = selected;
    }
    return 1;
}

void CChannelBar::Detach()
{
    // The window's strip is gone with it: a later call sends and shows nothing.
    std::lock_guard lock(m_mutex);
    m_state = State{};
}

int CChannelBar::Relayout()
{
    std::lock_guard lock(m_mutex);
    if (m_state.enabled && m_state.view && StripModelOf(m_state.product))
        m_state.view->Place(PlanStripLayout(m_state.product, SizeIndex(), m_state.firstVisible));
    return 1;
}

int CChannelBar::Scroll(bool right)
{
    std::lock_guard lock(m_mutex);
    const uint8_t s = SizeIndex();
    const auto first = right ? StripScrollRight(m_state.product, s, m_state.firstVisible)
                             : StripScrollLeft(m_state.product, s, m_state.firstVisible);
    // An empty answer from the scroll planner leaves the strip where it is.
    if (first) {
        m_state.firstVisible = *first;
        if (m_state.view)
            m_state.view->Place(PlanStripLayout(m_state.product, s, m_state.firstVisible));
    }
    return 1;
}

int CChannelBar::ScrollLeft()
{
    return Scroll(false);
}

int CChannelBar::ScrollRight()
{
    return Scroll(true);
}

int CChannelBar::SelectChannel(uint8_t ch, std::stop_token stop)
{
    // A snapshot is taken and the lock released, so the blocking send below holds up no other call
    // on the strip.
    const State s = Get();
    const ModelFamily family = CurrentModelFamily();
    const bool strip = (family == ModelFamily::A && IsMultiChannelDevice()) || family == ModelFamily::B;
    // Choosing the channel already shown sends nothing and counts as success.
    if (!strip || !s.enabled || ch == s.current)
        return 1;
    CgiRequest request = SessionCgiRequest(kCgiSetChannel, g_szSessionID.Get());
    request.AddIntParam("CH", ch);
    // Sent from the caller's thread; the message box is the notifier's, which
    // never makes a worker wait for the UI.
    if (!SendSessionCommand(request, {}, nullptr, stop)) {
        // A send ended by a stop request fails quietly; any other failure shows the send-timeout
        // text. Either way current stays unchanged until the stream reports.
        if (!stop.stop_requested())
            ShowTextId(kPanelMsgSendTimeout);
        return 0;
    }
    return 1;
}

int CChannelBar::SyncFromStream(uint8_t ch)
{
    std::lock_guard lock(m_mutex);
    if (!m_state.enabled || ch == m_state.current)
        return 1;
    m_state.current = ch;
    CAttachedDeviceList &devices = g_lpApp->C_ControlD;
    IChannelStripView *view = m_state.view;
    // For this product the channels are 1-based: channel 1 presses button 0 and makes attached
    // device 0 current, any other channel device 1.
    if (m_state.product == "K3T1") {
        for (int j = 0; j < 2 && view; ++j)
            view->SetButtonState(j, j + 1 == ch ? 0 : 1);
        devices.MakeCurrent(ADF_CHANNEL_DEVICE, ch == 1 ? 0 : 1);
    } else {
        // Here the stream's channel number is also the button index and the attached-device index.
        for (int j = 0; j < m_state.count && view; ++j)
            view->SetButtonState(j, j == ch ? 0 : 1);
        devices.MakeCurrent(ADF_CHANNEL_DEVICE, ch);
    }
    // "Selected Channel" is written on the UI thread, which also saves it.
    if (view)
        view->FollowStream(ch);
    return 1;
}

int CChannelBar::Show(int hide)
{
    std::lock_guard lock(m_mutex);
    if (!m_state.enabled || !m_state.view)
        return 1;
    // A nonzero hide hides every button; otherwise a strip with a model is re-placed by its plan,
    // and one without is shown whole.
    if (hide)
        m_state.view->ShowAll(false);
    else if (StripModelOf(m_state.product))
        m_state.view->Place(PlanStripLayout(m_state.product, SizeIndex(), m_state.firstVisible));
    else
        m_state.view->ShowAll(true);
    return 1;
}

void CChannelBar::OnChannelCommand(int id, const std::function<int()> &refreshSlaveList)
{
    if (id >= kChannelDvrId && id <= kLastChannelId) {
        // The slave list is refreshed before the send; ids count from kChannelDvrId, so that id
        // selects channel 0.
        if (refreshSlaveList)
            refreshSlaveList();
        SelectChannel(static_cast<uint8_t>(id - kChannelDvrId));
    } else if (id == kScrollLeftId) {
        ScrollLeft();
    } else if (id == kScrollRightId) {
        ScrollRight();
    }
}

bool CChannelBar::IsEnabled() const
{
    return Get().enabled;
}

uint8_t CChannelBar::CurrentChannel() const
{
    return Get().current;
}

uint8_t CChannelBar::FirstVisible() const
{
    return Get().firstVisible;
}

// ---- CFunctionPanel ----

CFunctionPanel &FunctionPanel()
{
    static CFunctionPanel panel;
    return panel;
}

int CFunctionPanel::Build(const std::string &product, IFunctionPanelView *view)
{
    // An empty plan returns 0 before the lock is taken, leaving the previous rows and view in
    // place.
    const auto plan = PlanFunctionPanel(product, IsMultiChannelDevice() != 0);
    if (!plan)
        return 0;
    const uint8_t family = LayoutFamilyOfMode(g_lpApp->m_wLayoutMode);
    std::lock_guard lock(m_mutex);
    m_byCount = plan->count;
    m_rows = plan->rows;
    m_view = view;
    for (size_t i = 0; i < m_rows.size() && view; ++i) {
        const FunctionButtonRow &row = FunctionButtonTable[m_rows[i]];
        std::string tip;
        // The record row's tip is the first part of text 1005 split in two, with the second part
        // discarded; other rows take their own tooltip text.
        if (row.stateFlag == kRecordStateFlag) {
            std::string second;
            LoadSplitString(kRecordTextId, tip, second);
        } else {
            tip = std::string(LoadText(row.tooltipId));
        }
        view->CreateButton(static_cast<int>(i), row, FunctionRowRect(family), tip);
    }
    return 1;
}

void CFunctionPanel::Detach()
{
    std::lock_guard lock(m_mutex);
    m_byCount = 0;
    m_rows.clear();
    m_view = nullptr;
}

int CFunctionPanel::LoadBitmaps()
{
    // The faces chosen follow the user class as read at this call.
    const uint8_t userClass = g_lpApp->m_byUserClass;
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_rows.size() && m_view; ++i)
        m_view->LoadFaces(static_cast<int>(i), FunctionFacesFor(FunctionButtonTable[m_rows[i]], userClass));
    return 1;
}

int CFunctionPanel::Move()
{
    const uint8_t family = LayoutFamilyOfMode(g_lpApp->m_wLayoutMode);
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < m_rows.size() && m_view; ++i)
        m_view->Place(static_cast<int>(i), FunctionButtonRect(family, static_cast<int>(i), m_byCount));
    return 1;
}

int CFunctionPanel::Show(int show)
{
    std::lock_guard lock(m_mutex);
    // Only 0 and 1 act; any other value leaves the buttons as they are.
    if (m_view && (show == 0 || show == 1))
        m_view->ShowAll(show == 1);
    return 1;
}

int CFunctionPanel::SetButtonStateByMask(uint32_t mask, uint8_t state)
{
    std::lock_guard lock(m_mutex);
    // A mask matching no row of this panel changes nothing.
    if (const auto i = FunctionButtonForMask(m_rows, mask); i && m_view)
        m_view->SetButtonState(*i, state);
    return 1;
}

uint8_t CFunctionPanel::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_byCount;
}

} // namespace vexlo
