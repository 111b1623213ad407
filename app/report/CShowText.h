#pragma once
// The score sheet window: the sheet and the transcript in a read-only box, with commands
// to print the sheet alone or with its transcript, and to save the same as PDF.

#include "platform/ui/ModalDialog.h"

#include <memory>
#include <string>

namespace Ui {
class CShowText;
}

class CShowText : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CShowText(QWidget* parent = nullptr);
    ~CShowText() override;

    // Fills the box (once), then runs the dialog.
    int exec() override;
    void OnInitDialog();

    void OnPrintSheet(); // 1083 列印成績單
    void OnPrintDetail(); // 1084 列印成績明細 (practice mode only)
    void OnSavePdf(); // 1085 另存 PDF

    // Set by the opener before the window is shown (Big5).
    std::string m_strSheetPart;
    std::string m_strDetailPart;

private:
    std::unique_ptr<Ui::CShowText> m_ui;
    bool m_initialised = false;
};
