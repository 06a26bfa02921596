// CAddressBookDialog ("IP Address Book"): the user's list of devices (user name,
// IP address or host name, web port, comment) in four side-by-side lists that
// always select the same row, with ADD, EDIT, DELETE and SELECT. It reads
// IPRecord.dat when it opens and rewrites it whole when it ends.
//
// Results: 100 after SELECT (then User(), IPAddress(), MajorPort() hold the
// entry), 1 from the button labelled "CANCEL", 2 from Escape or closing, -1 when
// IPRecord.dat cannot be read (the dialog is then not shown, the file is not
// rewritten and ReadFailure() says why) or SELECT finds an empty book.
#pragma once

#include "core/address_book_file.h"

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace vexlo {

class CAddressBookDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResultSelected = 100;
    static constexpr int kResultOk = 1;     // the button labelled "CANCEL"
    static constexpr int kResultCancel = 2; // Escape
    static constexpr int kResultError = -1;

    // Reads programFolder + "IPRecord.dat" (the settings' program folder when empty).
    explicit CAddressBookDialog(QWidget *parent = nullptr, const std::string &programFolder = {});
    ~CAddressBookDialog() override;

    // -1 at once when the book could not be read; otherwise runs modally.
    int exec() override;
    // Every end after a successful read rewrites the book.
    void done(int result) override;
    void reject() override;

    // The entry handed back by SELECT.
    const std::string &User() const { return m_strUser; }
    const std::string &IPAddress() const { return m_strIPAddress; }
    const std::string &Comment() const { return m_strComment; }
    int MajorPort() const { return m_iMajorPort; }

    bool Loaded() const { return m_bLoaded; }
    // Why the book could not be read, naming the file; empty when it was read.
    const std::string &ReadFailure() const { return m_strReadFailure; }
    const AddressBook &Book() const { return m_book; }

    // The controls, in the order user, IP, comment, port; for tests.
    QListWidget *List(int i) const { return m_lists[static_cast<size_t>(i)]; }
    QScrollBar *ScrollBar() const { return m_pScroll; }
    QPushButton *Button(int id) const;
    QLineEdit *Edit(int id) const;

    // Control ids of the buttons and edits.
    enum : int {
        IDC_ADD = 1118,
        IDC_DELETE = 1117,
        IDC_EDIT = 1119,
        IDC_SELECT = 1029,
        IDC_CANCEL_LABELLED = 1, // IDOK
        IDC_ROW_OK = 1244,
        IDC_USER = 1238,
        IDC_IP = 1042,
        IDC_PORT = 1240,
        IDC_COMMENT = 1239,
    };

    void OnAdd();
    void OnEditButton();
    void OnOKButton();
    void OnDelete();
    void OnSelect();

private:
    void OnListSelChange(int list, int row);
    void OnScroll(int value);
    // Fills the four lists from the book and selects its selection.
    void RefreshLists();
    // Selects `row` in all four lists and on the scroll bar.
    void SelectRow(int row);
    void ShowEntryRow(bool show);
    long long TypedPort() const;
    // Writes the book back the first time it is called after a load; later
    // calls, and a dialog whose load failed, write nothing and give ok.
    FileResult SaveBookOnce();

    std::string m_strPath;
    std::string m_strReadFailure;
    AddressBook m_book;
    bool m_bLoaded = false;
    bool m_bSaved = false;
    bool m_bSyncing = false; // lists and scroll bar being set by the program
    int m_fAddMode = 0;      // 1 add, 2 edit
    bool m_bRowShown = false;

    std::array<QListWidget *, 4> m_lists{};
    QScrollBar *m_pScroll = nullptr;
    QLineEdit *m_pUser = nullptr, *m_pIP = nullptr, *m_pPort = nullptr, *m_pComment = nullptr;
    QPushButton *m_pAdd = nullptr, *m_pDelete = nullptr, *m_pEdit = nullptr, *m_pSelect = nullptr,
                *m_pCancel = nullptr, *m_pRowOk = nullptr;

    std::string m_strUser, m_strIPAddress, m_strComment;
    int m_iMajorPort = 0;
};

} // namespace vexlo
