// What a setup sheet under test stands on: the stored sections (with a web
// port the Network page, the start page, lets go of), their lock, the local
// settings, the turbo step, the message sink and the sheet's open flag.
// Page fixtures inherit it and make the page context from it.
#pragma once

#include "core/settings.h"
#include "net/sys_cfg_sections.h"
#include "setup_core/page_context.h"
#include "support/recording_notifier.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vexlo::test {

struct SheetState {
    PageContext ContextFor(const DeviceSession &session, CommandExchange &exchange)
    {
        return PageContext{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep, m_Notifier, exchange, 1.0f};
    }

    RecordingNotifier m_Notifier;
    SysCfgCopies m_Sections = [] {
        SysCfgCopies s;
        s.m_SysCfgIP[16] = 80;
        return s;
    }();
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    std::atomic<int32_t> m_Open{0};
};

} // namespace vexlo::test
