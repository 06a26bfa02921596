// The base of every page of the setup sheet: a property page with the page
// context (session, sections and their lock, settings, notifier, command
// exchange). See ui/property_sheet.h for how a page is written.
//
// Every page has the same three steps, which its sheet calls:
//   - it loads its device values from the sheet's section copies when its
//     window is made (OnInitDialog);
//   - TakeLocalSettings / ReturnLocalSettings: the local settings it shows,
//     taken from the context's settings before the window shows and handed
//     back after APPLY (every family, shown or not: a page never shown hands
//     back what it was given);
//   - Apply: its part of APPLY, run by the sheet in the sheet's fixed order
//     on the sheet's exchange worker, through the sheet's SheetApply.
// A new page needs its own file and one row in the sheet's table of steps.
#pragma once

#include "setup/sheet_exchange.h"
#include "setup_core/page_context.h"
#include "setup_core/sys_cfg_apply.h"
#include "ui/property_sheet.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexlo {

class SetupSheetPage;
struct FrameSize;

// What a page's apply step reaches of its sheet. The step runs on the sheet's
// exchange worker (at once when APPLY is called on the UI thread); the page's
// controls are read only through TakePage, which runs the read on the UI
// thread while the worker waits.
class SheetApply {
public:
    // The page's controls into its values (UpdateData). False, with nothing
    // read, when the page has no window or the exchange is being stopped.
    bool TakePage(SetupSheetPage &page);
    // The same with what `read` takes from the page's controls.
    template <typename T> std::optional<T> TakePage(SetupSheetPage &page, std::function<T()> read)
    {
        // Shared with the UI call, which may still run after a stop ended the wait.
        auto taken = std::make_shared<std::optional<T>>();
        if (!RunOnUi(page, [taken, read = std::move(read)] { *taken = read(); }))
            return std::nullopt;
        return std::move(*taken);
    }
    // The device as the sections were read (family, firmware, features).
    virtual SysCfgDevice Device() const = 0;
    // The values the steps compare with, taken when the window was made.
    virtual const SheetBaseline &Baseline() const = 0;
    // The Device page (family A, RS485) and the Peripheral page (families B
    // and C, PERI) say whether the attached devices changed; the sheet has the
    // main window rebuild its list after APPLY.
    virtual void SetDeviceListChanged(bool changed) = 0;
    virtual void SetPeripheralChanged(bool changed) = 0;
    // The Video Setting page: the live picture's size its choices give, and
    // the stop of the live receive (which starts again with them).
    virtual void SetDecodedSize(const FrameSize &size) = 0;
    virtual void StopLiveReceive() = 0;

protected:
    ~SheetApply() = default;
    // Runs `read` on the UI thread while the page has a window; false when it
    // has none or the exchange's stop came first.
    virtual bool RunOnUi(SetupSheetPage &page, std::function<void()> read) = 0;
};

class SetupSheetPage : public PropertyPage {
public:
    SetupSheetPage(std::string caption, const PageContext &context)
        : PropertyPage(std::move(caption), context.notifier), m_Context(context)
    {
    }

    // The page's local settings from the context's settings (default: none).
    virtual void TakeLocalSettings() {}
    // And back into them after APPLY.
    virtual void ReturnLocalSettings() {}
    // The page's part of APPLY: takes its values, compares them with what was
    // read, writes the changes into the section copies (under the context's
    // lock) and sends each changed section. What it returns matters only to
    // the Network page's step (1: the device's network settings changed).
    virtual int Apply(SheetApply &sheet);

protected:
    const PageContext &Context() const { return m_Context; }
    // Shows text `id` of the text table through the context's notifier.
    void ShowText(int id) const;
    // Runs `body` as an exchange with the device on the sheet's exchange
    // worker: one at a time, the sheet taking no other command meanwhile; the
    // finish it returns follows on the UI thread (dropped when the sheet
    // closes first). False, with nothing run, when the page is on no setup
    // sheet or another exchange runs.
    bool RunSheetExchange(std::string name, SheetExchange::Body body);

private:
    const PageContext &m_Context;
};

} // namespace vexlo
