// What a setup sheet built in a test works over: the session, the section
// copies (with a stored web port the Network page, the start page, lets go
// of) and their lock, the settings and the turbo step; the test adds its own
// notifier and command exchange and opens the sheet on one of `product`.
#pragma once

#include "setup/system_dialog.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vexlo::test {

struct SheetParts {
    std::unique_ptr<MySystemDialog> Open(const std::string &product, Notifier &notifier, CommandExchange &exchange)
    {
        session.productId = product;
        session.firmware = "1060";
        context = std::make_unique<PageContext>(
            PageContext{session, sections, sectionsLock, settings, turboStep, notifier, exchange, 1.0f});
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, *context, open);
        sheet->CreateModeless(nullptr);
        open = 1;
        return sheet;
    }

    DeviceSession session;
    SysCfgCopies sections = [] {
        SysCfgCopies s;
        s.m_SysCfgIP[16] = 80;
        return s;
    }();
    std::mutex sectionsLock;
    CSettingINI settings;
    uint8_t turboStep = 5;
    std::atomic<int32_t> open{0};
    std::unique_ptr<PageContext> context;
};

} // namespace vexlo::test
