#pragma once
// The score report after every test window: who was tested, the conditions and figures of
// the run, the score sheet to view, print and save. Opening it saves the run (a text
// report in practice mode; the score file and the upload in exam mode, through the
// installed ExamScoreHandler). IDOK ("繼續測驗") starts the next cycle, any other close
// ends the loop.

#include "platform/ui/ModalDialog.h"
#include "report/ScoreFigures.h"

#include <cstdint>
#include <memory>
#include <string>

class QMenu;

namespace Ui {
class CReport;
}

class CReport : public platform::ModalDialog
{
    Q_OBJECT

public:
    // Command ids of the score menu.
    static constexpr int ID_VIEW_SCORE = 32771;
    static constexpr int ID_PRINT_SCORE = 32772;
    static constexpr int ID_SAVE_SCORE = 32773;
    static constexpr int ID_SAVE_PDF = 32774;

    explicit CReport(QWidget* parent = nullptr);
    ~CReport() override;

    // Runs the opening steps (once), then the dialog.
    int exec() override;
    // The opening steps: figures, fields, sheet, automatic save, exam upload.
    void OnInitDialog();

    // Commands.
    void OnScoreMenu(); // 1004: the score menu at the cursor
    void OnViewScore(); // 察看成績: the sheet window
    void OnPrintScore(); // 列印成績: the sheet printed
    void OnSaveScore(); // 另存成績: a text report through the save dialog
    void OnSavePdf(); // 另存 PDF: the sheet (with the transcript in practice mode) as PDF
    void OnUpload(); // 1003
    void OnHelp(); // 57670
    void OnPortal(); // 1005
    void OnPortal2(); // 1006

    // The save command: by mode, and whether the examinee asked for it (m_bManualSave).
    void SaveReport();

    QMenu* ScoreMenu() const { return m_scoreMenu.get(); }
    const std::string& Sheet() const { return m_strSheet; }

    std::string m_strSheet; // the score sheet of the run, Big5
    std::int64_t m_spanTest = 0; // TestSpan of the run, seconds
    bool m_bManualSave = false; // false during the automatic save when the report opens

private:
    void FillFields();
    void SaveTextReport(bool withDialog, bool withDetail);
    // The text saved or exported: the sheet, and in practice mode the transcript after it.
    std::string ReportText() const;

    std::unique_ptr<Ui::CReport> m_ui;
    std::unique_ptr<QMenu> m_scoreMenu;
    ScoreFigures m_figures;
    bool m_initialised = false;
};
