/*
 * Implements the property-sheet layer. Ddx moves values between controls and fields in one
 * direction and stops at the first validation failure. PropertyPage creates its window lazily and
 * runs a data exchange when it loads and when it is left. PropertySheet keeps an ordered list of
 * pages it does not own and shows one at a time in a stacked widget, switching only after the old
 * page's OnKillActive agrees. Pages and sheet point at each other, and each side's destructor
 * clears the link.
 */
#include "ui/property_sheet.h"

#include "ui/qt_text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vexlo {
namespace {

// A whole number with optional blanks around it and an optional sign.
bool ParseWholeNumber(const QString &text, int64_t &value)
{
    const QString t = text.trimmed();
    // The 12-character cap keeps any accepted number below about a trillion in size, so toLongLong
    // cannot overflow and the 64-bit range check in Int is exact.
    if (t.isEmpty() || t.size() > 12)
        return false;
    bool ok = false;
    value = t.toLongLong(&ok, 10);
    return ok;
}

} // namespace

// ---- Ddx ----

void Ddx::Fail(QWidget *control, const std::string &message)
{
    // The flag is set before the message, so every later call in the same pass returns at once.
    m_bFailed = true;
    m_Notifier.ShowMessage(message);
    if (control)
        control->setFocus();
}

void Ddx::Text(QLineEdit *edit, std::string &value, int maxChars)
{
    if (m_bFailed || !edit)
        return;
    if (!m_bSave) {
        edit->setMaxLength(maxChars);
        edit->setText(ToQString(value).left(maxChars));
        return;
    }
    // A text still as it was shown keeps its bytes: they need not survive the
    // way to the screen's characters and back (bytes that are no UTF-8, a
    // stored text longer than the edit takes), and an untouched field must
    // not change.
    const QString text = edit->text().left(maxChars);
    // Example: the value "ABCDEFGH" with maxChars 4 is shown as "ABCD"; if the user leaves it
    // untouched, the texts match and the value stays "ABCDEFGH" instead of being cut.
    if (text == ToQString(value).left(maxChars))
        return;
    value = text.toStdString();
}

void Ddx::Int(QLineEdit *edit, int32_t &value, int32_t min, int32_t max)
{
    if (m_bFailed || !edit)
        return;
    if (!m_bSave) {
        edit->setText(QString::number(value));
        return;
    }
    int64_t n = 0;
    if (!ParseWholeNumber(edit->text(), n)) {
        Fail(edit, "Please enter an integer.");
        return;
    }
    // Comparing in 64 bits lets input beyond int32, such as 3000000000, reach the range message
    // instead of wrapping.
    if (n < min || n > max) {
        // 96 bytes hold the fixed text plus two int32 values of at most 11 characters each.
        char text[96];
        std::snprintf(text, sizeof text, "Please enter an integer between %d and %d.", min, max);
        Fail(edit, text);
        return;
    }
    // Only a value that passed both checks is stored; a failure leaves it unchanged.
    value = static_cast<int32_t>(n);
}

void Ddx::ComboIndex(QComboBox *combo, int32_t &index)
{
    if (m_bFailed || !combo)
        return;
    if (!m_bSave)
        combo->setCurrentIndex(index);
    else
        index = combo->currentIndex();
}

void Ddx::Check(QAbstractButton *button, int32_t &checked)
{
    if (m_bFailed || !button)
        return;
    if (!m_bSave)
        button->setChecked(checked != 0);
    else
        checked = button->isChecked() ? 1 : 0;
}

void Ddx::Radio(std::initializer_list<QAbstractButton *> group, int32_t &index)
{
    if (m_bFailed)
        return;
    // Null entries still take a position, so the indexes match the order given.
    int i = 0;
    if (!m_bSave) {
        for (QAbstractButton *b : group) {
            if (b)
                b->setChecked(i == index);
            ++i;
        }
        return;
    }
    // The first checked button wins; with none checked the result is -1.
    index = -1;
    for (QAbstractButton *b : group) {
        if (b && b->isChecked()) {
            index = i;
            break;
        }
        ++i;
    }
}

// ---- PropertyPage ----

PropertyPage::PropertyPage(std::string caption, Notifier &notifier)
    : m_strCaption(std::move(caption)), m_Notifier(notifier)
{
}

PropertyPage::~PropertyPage()
{
    // Leaving the sheet first also destroys the window and adjusts the sheet's active index.
    if (m_pSheet)
        m_pSheet->RemovePage(this);
    DestroyWindow();
}

bool PropertyPage::UpdateData(bool save)
{
    // A page never shown has no controls, so nothing is exchanged and its values stand.
    if (!WindowExists())
        return true;
    Ddx dx(save, m_Notifier);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool PropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool PropertyPage::OnSetActive()
{
    // The first activation follows CreateWindow's OnInitDialog, which has already loaded the
    // controls, so only later activations reload them.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool PropertyPage::OnKillActive()
{
    return UpdateData(true);
}

void PropertyPage::CreateWindow(QWidget *parent)
{
    m_pWindow = new QWidget(parent);
    m_pWindow->setObjectName(ToQString(m_strCaption));
    m_pWindow->hide();
    // The flag is reset so that a recreated window also skips one repeated load.
    m_bFirstSetActive = true;
    OnInitDialog();
}

void PropertyPage::DestroyWindow()
{
    // The QPointer is null if the parent has already deleted the window, and deleting null does
    // nothing.
    delete m_pWindow.data();
    m_pWindow.clear();
}

// ---- PropertySheet ----

PropertySheet::PropertySheet(const QString &caption, QWidget *parent, int startPage)
    : QDialog(parent), m_iStartPage(startPage)
{
    setWindowTitle(caption);
    setModal(false);
    m_pPageArea = new QStackedWidget(this);
    m_pPageArea->setObjectName(QStringLiteral("PageArea"));
}

PropertySheet::~PropertySheet()
{
    // Pages outliving the sheet keep their values but lose their windows.
    for (PropertyPage *page : m_Pages) {
        // The sheet does not own its pages, so it destroys their windows now and clears their
        // back-pointers; a page's destructor then does not call into the sheet that is gone.
        page->DestroyWindow();
        page->m_pSheet = nullptr;
    }
}

void PropertySheet::AddPage(PropertyPage *page)
{
    // Null and already-added pages are ignored.
    if (!page || GetPageIndex(page) >= 0)
        return;
    m_Pages.push_back(page);
    page->m_pSheet = this;
    if (m_bInitialised)
        OnPagesChanged();
}

void PropertySheet::RemovePage(PropertyPage *page)
{
    const int index = GetPageIndex(page);
    if (index < 0)
        return;
    // Keeps m_iActive on the same page: with page 2 active, removing page 1 makes it 1, while
    // removing page 2 leaves no active page and none is chosen in its place.
    if (index == m_iActive)
        m_iActive = -1;
    else if (index < m_iActive)
        --m_iActive;
    page->DestroyWindow();
    page->m_pSheet = nullptr;
    m_Pages.erase(m_Pages.begin() + index);
    if (m_bInitialised)
        OnPagesChanged();
}

PropertyPage *PropertySheet::GetPage(int index) const
{
    return index >= 0 && index < PageCount() ? m_Pages[static_cast<size_t>(index)] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage *page) const
{
    const auto it = std::find(m_Pages.begin(), m_Pages.end(), page);
    return it == m_Pages.end() ? -1 : static_cast<int>(it - m_Pages.begin());
}

std::string PropertySheet::PageCaption(int index) const
{
    const PropertyPage *page = GetPage(index);
    return page ? page->Caption() : std::string();
}

QWidget *PropertySheet::ActivePageWindow() const
{
    const PropertyPage *page = ActivePage();
    return page ? page->Window() : nullptr;
}

bool PropertySheet::HideActivePage()
{
    QWidget *window = ActivePageWindow();
    // A window that is absent or already hidden is not asked OnKillActive.
    if (!window || window->isHidden())
        return true;
    if (!ActivePage()->OnKillActive())
        return false;
    window->hide();
    return true;
}

bool PropertySheet::SetActivePage(int index)
{
    PropertyPage *page = GetPage(index);
    if (!page)
        return false;
    // Selecting the visible active page again does nothing and asks no page.
    if (index == m_iActive && page->WindowExists() && !page->Window()->isHidden())
        return true;
    if (!HideActivePage())
        return false;
    if (!page->WindowExists()) {
        // Creating the window runs OnInitDialog, which builds and loads the controls before the
        // window joins the stack.
        page->CreateWindow(m_pPageArea);
        m_pPageArea->addWidget(page->Window());
    }
    if (!page->OnSetActive())
        return false;
    // m_iActive changes only after the old page agreed to go and the new page agreed to come.
    m_iActive = index;
    m_pPageArea->setCurrentWidget(page->Window());
    page->Window()->show();
    OnActivePageChanged();
    return true;
}

bool PropertySheet::OnInitDialog()
{
    m_bInitialised = true;
    if (PageCount() > 0)
        SetActivePage(std::clamp(m_iStartPage, 0, PageCount() - 1));
    return true;
}

void PropertySheet::CreateModeless(QWidget *owner)
{
    // Reparents while keeping the current window flags; initialisation runs only once, however
    // often this is called.
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    if (!m_bInitialised)
        OnInitDialog();
    show();
}

} // namespace vexlo
