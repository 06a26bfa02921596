// The property-sheet layer: a sheet (a modeless or modal QDialog) that shows
// one of its pages at a time, and the pages with their data exchange.
//
// How a page is written (one class per page, in its own file):
//
//   class MailPropertyPage final : public SetupSheetPage {       // or PropertyPage
//   public:
//       explicit MailPropertyPage(const PageContext &context) : SetupSheetPage("Mail", context) {}
//       std::string m_strServer;                            // the page's values
//       int32_t m_iPort = 25;
//   protected:
//       bool OnInitDialog() override {
//           m_pServer = new QLineEdit(Window());            // the controls, on Window()
//           m_pPort = new QLineEdit(Window());
//           return PropertyPage::OnInitDialog();            // UpdateData(false): values -> controls
//       }
//       void DoDataExchange(Ddx &dx) override {
//           dx.Text(m_pServer, m_strServer, 63);           // length limit
//           dx.Int(m_pPort, m_iPort, 1, 65535);             // range message and stop when outside
//       }
//       bool OnKillActive() override {                      // false: the page is not left
//           if (m_pPort->text().isEmpty()) { ShowText(4090); return false; }
//           return PropertyPage::OnKillActive();            // UpdateData(true)
//       }
//   private:
//       QLineEdit *m_pServer = nullptr;                     // owned by Window()
//       QLineEdit *m_pPort = nullptr;
//   };
//
// The page object exists from the sheet's constructor on; its window is made
// the first time the page is shown (the start page's when the sheet opens), so
// a page never shown keeps the values it was given and WindowExists() is false.
// Control handlers connect to QLineEdit::textEdited (a person's edits), not
// textChanged. Its sender (what goes to the device) sits beside it.
//
// Activation: SetActivePage asks the active page OnKillActive (false refuses,
// the old page stays), makes the new page's window if needed (OnInitDialog),
// calls OnSetActive and shows it. The default OnSetActive refreshes the controls
// from the values from the second activation on; the default OnKillActive reads
// the controls (UpdateData(true)) and refuses on a range failure.
//
// UI thread only. Workers of a page hand results back with a queued call.
#pragma once

#include "core/notifier.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace vexlo {

// Dialog data exchange in one direction: load (values -> controls) or save
// (controls -> values). The first failure shows its message, puts the focus on
// the control and stops: later calls of the same pass do nothing and the value
// of the failed field is unchanged.
class Ddx {
public:
    Ddx(bool save, Notifier &notifier) : m_bSave(save), m_Notifier(notifier) {}

    bool Saving() const { return m_bSave; }
    bool Failed() const { return m_bFailed; }

    // At most `maxChars` characters: the edit's limit when loading, the text cut when saving;
    // a text as it was loaded leaves the value (its bytes) as it is.
    void Text(QLineEdit *edit, std::string &value, int maxChars);
    // A whole number from `min` to `max`. Saving text that is no number shows
    // "Please enter an integer."; a number outside shows
    // "Please enter an integer between <min> and <max>.".
    void Int(QLineEdit *edit, int32_t &value, int32_t min, int32_t max);
    // The selected item's index; -1 for none.
    void ComboIndex(QComboBox *combo, int32_t &index);
    // 1 checked, 0 not.
    void Check(QAbstractButton *button, int32_t &checked);
    // The index of the checked button of a group; -1 for none.
    void Radio(std::initializer_list<QAbstractButton *> group, int32_t &index);

private:
    void Fail(QWidget *control, const std::string &message);

    const bool m_bSave;
    Notifier &m_Notifier;
    bool m_bFailed = false;
};

class PropertySheet;

class PropertyPage : public QObject {
public:
    explicit PropertyPage(std::string caption, Notifier &notifier = GetNotifier());
    ~PropertyPage() override; // destroys the page's window

    const std::string &Caption() const { return m_strCaption; }
    bool WindowExists() const { return !m_pWindow.isNull(); }
    // The page's window; null until first shown.
    QWidget *Window() const { return m_pWindow.data(); }
    PropertySheet *Sheet() const { return m_pSheet; }

    // Exchanges every value with its control; save = read the controls. False
    // on the first failure (its message shown). Nothing without a window.
    bool UpdateData(bool save);

    // Called by the sheet.
    virtual bool OnSetActive();
    virtual bool OnKillActive();

protected:
    // The window exists and is empty: make the controls, then call the base,
    // which loads them (UpdateData(false)).
    virtual bool OnInitDialog();
    virtual void DoDataExchange(Ddx &) {}
    // The notifier for the page's own messages.
    Notifier &PageNotifier() const { return m_Notifier; }

private:
    friend class PropertySheet;
    void CreateWindow(QWidget *parent);
    void DestroyWindow();

    std::string m_strCaption;
    Notifier &m_Notifier;
    PropertySheet *m_pSheet = nullptr;
    QPointer<QWidget> m_pWindow;
    bool m_bFirstSetActive = true;
};

// The sheet: pages in the order they are added (not owned), one active page in
// a page area (a stacked widget). Derived sheets lay out the page area.
class PropertySheet : public QDialog {
public:
    PropertySheet(const QString &caption, QWidget *parent, int startPage = 0);
    ~PropertySheet() override;

    void AddPage(PropertyPage *page);
    void RemovePage(PropertyPage *page);
    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    PropertyPage *GetPage(int index) const;
    int GetPageIndex(const PropertyPage *page) const;
    // The text a tab would show: the page's caption.
    std::string PageCaption(int index) const;

    int ActiveIndex() const { return m_iActive; }
    PropertyPage *ActivePage() const { return GetPage(m_iActive); }
    QWidget *ActivePageWindow() const;
    // Makes page `index` the active page; false (nothing changed) when the active
    // page refuses to be left, the index is no page, or the page refuses to come.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage *page) { return SetActivePage(GetPageIndex(page)); }
    // Hides the active page's window after asking it to be left; true when hidden
    // or nothing was shown.
    bool HideActivePage();

    // Builds the window's contents and shows the start page. Called once, by
    // CreateModeless (or by a test), before the window is shown.
    virtual bool OnInitDialog();
    bool Initialised() const { return m_bInitialised; }
    // Initialises and shows the sheet modeless, owned by `owner`.
    void CreateModeless(QWidget *owner);

    QStackedWidget *PageArea() const { return m_pPageArea; }

protected:
    // After a page was added or removed (the window exists).
    virtual void OnPagesChanged() {}
    // After the active page changed.
    virtual void OnActivePageChanged() {}

private:
    std::vector<PropertyPage *> m_Pages;
    QStackedWidget *m_pPageArea = nullptr;
    int m_iActive = -1;
    int m_iStartPage = 0;
    bool m_bInitialised = false;
};

} // namespace vexlo
