// The "DVR" page of the setup sheet (family A): the recorder's cameras in a
// list (number, title, brightness, contrast, saturation, hue, covert, record),
// one row edited in CameraEditDialog. An accepted edit goes at once into the
// page and into the section copies (DVRLIVE, DVRREC); the sender sends the
// sections whose flag is set. The Detection page writes its own DVRLIVE fields
// into the same copy, so the section sent carries both pages' edits.
#pragma once

#include "setup/pages/dvr_list_page.h"

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;

namespace vexlo {

struct CameraRow;

// The pop-up that edits one camera: number, BR, CT, ST, HUE (digits, 0..255),
// TITLE (6 characters of "0"-"9" and "A"-"Z"), COV and REC ("NO", "YES").
class CameraEditDialog final : public DvrEditDialog {
public:
    CameraEditDialog(QWidget *parent, Notifier &notifier, float uiScale = 1.0f);

    std::string m_strNo;
    int32_t m_iBrightness = 0;
    int32_t m_iContrast = 0;
    int32_t m_iSaturation = 0;
    int32_t m_iHue = 0;
    std::string m_strTitle;
    int32_t m_iCovert = -1;
    int32_t m_iRecord = -1;
    std::string m_strInitTitle;

    // Makes the controls show the members (the title from m_strInitTitle).
    void OnInitDialog();
    void accept() override; // reads the controls, ends with OK

    QLineEdit *NumberEdit(int k) const { return m_pNumbers[static_cast<size_t>(k)]; } // BR, CT, ST, HUE
    QLineEdit *TitleEdit() const { return m_pTitle; }
    QComboBox *CovertCombo() const { return m_pCovert; }
    QComboBox *RecordCombo() const { return m_pRecord; }

private:
    void ReadControls();
    void OnChangeNumber(int k);
    void OnChangeTitle();
    int32_t &NumberMember(int k);

    Notifier &m_Notifier;
    QLabel *m_pNo = nullptr;
    std::array<QLineEdit *, 4> m_pNumbers {};
    QLineEdit *m_pTitle = nullptr;
    QComboBox *m_pCovert = nullptr;
    QComboBox *m_pRecord = nullptr;
};

class CameraPage final : public DvrListPage {
public:
    explicit CameraPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    std::array<std::array<char, 6>, 16> m_szTitle {};
    std::array<uint8_t, 16> m_byBrightness {};
    std::array<uint8_t, 16> m_byContrast {};
    std::array<uint8_t, 16> m_bySaturation {};
    std::array<uint8_t, 16> m_byHue {};
    std::array<uint8_t, 16> m_byRecord {};
    std::array<uint8_t, 16> m_byCovert {};
    int m_bLiveChanged = 0; // 0 -> 1 only
    int m_bRecChanged = 0; // 0 -> 1 only

    // Edits the first selected row (the "Edit" button; a double click too).
    void OnEdit();

protected:
    bool OnInitDialog() override;

private:
    CameraRow RowOf(int i) const;
    void TakeRow(int i, const CameraRow &row);
    void ShowRow(int i);
};

} // namespace vexlo
