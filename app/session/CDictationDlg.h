#pragma once
// The test window. The flow builds it (standard size, or CDictationDlgBig on wide
// screens), gives it the exam text in exam mode and runs it; it always closes with IDOK.
//
// This is the minimal test step (it shows the topic and closes on 評分) that keeps the
// cycle running; the complete test window with speech, timing and scoring replaces it in
// place.

#include "platform/ui/ModalDialog.h"

#include <string>

class QPlainTextEdit;

class CDictationDlg : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CDictationDlg(QWidget* parent = nullptr);

    // Exam mode: the text of the run (Big5).
    void SetExamText(const std::string& text);

protected:
    // The pixel size of the window's text.
    explicit CDictationDlg(int fontPixels, QWidget* parent);

    void showEvent(QShowEvent* event) override;

private:
    void OnScore();

    std::string m_strExamText;
    QPlainTextEdit* m_examEdit = nullptr; // 1049
};
