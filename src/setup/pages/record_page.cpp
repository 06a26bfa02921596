/*
 * Constructs the "File Path" page; its three path strings are public members.
 */
#include "setup/pages/record_page.h"

namespace vexlo {

RecordPage::RecordPage(const PageContext &context) : SetupSheetPage("File Path", context)
{
}

} // namespace vexlo
