// The base of every page of the setup sheet: a property page with the page
// context (session, sections and their lock, settings, notifier, command
// exchange). See ui/property_sheet.h for how a page is written.
#pragma once

#include "net/page_context.h"
#include "setup/sheet_exchange.h"
#include "ui/property_sheet.h"

#include <string>

namespace vexlo {

class SetupSheetPage : public PropertyPage {
public:
    SetupSheetPage(std::string caption, const PageContext &context)
        : PropertyPage(std::move(caption), context.notifier), m_Context(context)
    {
    }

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
