// CSelectPtzDialog: the small modal pop-up of the PTZ command that asks which
// attached PTZ device to control. One number field ("SELECT  NO :" ... "PTZ"),
// OK, CANCEL, and ESC, which leads back from PTZ control to the channel device.
// Results: IDOK (1) with m_iSelectNo, IDCANCEL (2), IDC_PTZ_BACK (20). The
// pop-up only collects the answer; the caller checks the number's range.
//
// UI thread only.
#pragma once

#include <QDialog>

#include <optional>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexlo {

class CSelectPtzDialog final : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_PTZ_BACK = 20, // the ESC button's result
        IDC_SELECT_NO = 1040,
        IDC_ESC = 1068,
        IDC_SELECT_LABEL = 1334,
        IDC_PTZ_LABEL = 1335,
    };
    // The warning of OK with a field that holds no integer.
    static constexpr const char *kNotAnInteger = "Please enter an integer.";

    explicit CSelectPtzDialog(QWidget *parent = nullptr);
    ~CSelectPtzDialog() override;

    // The number in the field: the current attached device's position among the
    // used entries of its kind, plus 1, when the pop-up starts; after OK the
    // number typed.
    int m_iSelectNo = 0;

    // Runs when the pop-up is first shown: with a channel device current there
    // is nothing to go back to, so CANCEL takes the ESC button's place and ESC
    // is hidden; the field shows the current device's number. 1.
    int OnInitDialog();
    // OK: reads the field; a text that is no integer keeps the pop-up open with
    // the integer warning.
    void OnOK();
    void OnCancel();
    void OnEsc();

    QPushButton *Button(int id) const;
    QLineEdit *Field() const { return m_pField; }

protected:
    void showEvent(QShowEvent *event) override;
    // Escape and the close box end the pop-up as CANCEL does.
    void reject() override { OnCancel(); }

private:
    QPushButton *m_pOk = nullptr;
    QPushButton *m_pCancel = nullptr;
    QPushButton *m_pEsc = nullptr;
    QLineEdit *m_pField = nullptr;
    QLabel *m_pSelectLabel = nullptr;
    QLabel *m_pPtzLabel = nullptr;
    bool m_bInitDone = false;
};

// The integer an MFC-style field holds: blanks around an optional sign and
// decimal digits that fit 32 bits; nullopt otherwise.
std::optional<int> ParseDialogInteger(std::string_view text);

} // namespace vexlo
