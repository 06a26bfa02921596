/*
 * Answers a parser's questions about the app and carries out its effects. Setting and device
 * queries read the global app state, and give false or do nothing while there is no app. The other
 * queries and effects go through the hooks that SetHooks installs. An unset hook makes its query
 * false and turns its effect into nothing.
 */
#include "liveview/parser_effects.h"

#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/attached_device_list.h"

namespace vexlo {

CAppParserEffects g_ParserEffects;

void CAppParserEffects::SetHooks(Hooks hooks)
{
    std::lock_guard lock(m_mutex);
    // All hooks are replaced together, under m_mutex; any left empty turns its query false or its
    // effect into nothing from then on.
    m_hooks = std::move(hooks);
}

ModelFamily CAppParserEffects::Family() const
{
    return CurrentModelFamily();
}

bool CAppParserEffects::IsMultiChannelDevice() const
{
    // The global query gives a number; any nonzero value counts as multi-channel.
    return vexlo::IsMultiChannelDevice() != 0;
}

bool CAppParserEffects::AlarmAutoSwitch() const
{
    return g_lpApp && g_lpApp->m_Setting.m_byAlarmAutoSwitch != 0;
}

bool CAppParserEffects::AlarmTriggerRecord() const
{
    return g_lpApp && g_lpApp->m_Setting.m_byAlarmTriggerRecord != 0;
}

bool CAppParserEffects::AlarmSoundPlaying() const
{
    const auto playing = Hook(&Hooks::alarmSoundPlaying);
    // With no alarm-sound hook set, the sound counts as not playing.
    return playing && playing();
}

bool CAppParserEffects::AlarmFileOpen() const
{
    const auto open = Hook(&Hooks::alarmFileOpen);
    return open && open();
}

// A used channel device of type 19, 22 or 23 among the attached devices.
bool CAppParserEffects::HasPeripheralDvr() const
{
    return g_lpApp && g_lpApp->C_ControlD.HasPeripheralDvr();
}

void CAppParserEffects::SetRetrState(uint8_t state)
{
    // With no app the state is dropped.
    if (g_lpApp)
        g_lpApp->C_ControlD.SetRetrState(state);
}

void CAppParserEffects::SelectChannel(int channel)
{
    if (const auto hook = Hook(&Hooks::selectChannel))
        hook(channel);
}

void CAppParserEffects::SetStatusText(const std::string &text)
{
    if (!g_lpApp)
        return;
    // The main window is loaded atomically; while there is none, the text is dropped.
    if (IMainWindow *window = g_lpApp->m_pMainDialog.load())
        window->SetStatusText(text);
}

void CAppParserEffects::PostAlarmAudio(int lParam)
{
    if (const auto hook = Hook(&Hooks::postAlarmAudio))
        hook(lParam);
}

void CAppParserEffects::PostShowInfoArea()
{
    if (const auto hook = Hook(&Hooks::postShowInfoArea))
        hook();
}

void CAppParserEffects::PostCameraMode(uint8_t mode)
{
    if (const auto hook = Hook(&Hooks::postCameraMode))
        hook(mode);
}

void CAppParserEffects::StartAlarmRecord()
{
    if (const auto hook = Hook(&Hooks::startAlarmRecord))
        hook();
}

void CAppParserEffects::StopAlarmRecord()
{
    if (const auto hook = Hook(&Hooks::stopAlarmRecord))
        hook();
}

} // namespace vexlo
