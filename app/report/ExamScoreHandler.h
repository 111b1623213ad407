#pragma once
// The exam-mode work of the score report, filled in by the exam-server side: writing the
// scrambled score file when the report opens, and uploading the score (automatically
// when the report opens, and by the report's "上傳成績" button). Until a handler is
// installed the report does neither; practice runs never use it.

#include "report/ScoreFigures.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

// What the report hands over: its sheet and figures. Everything else (examinee, session,
// run record) is in the process-wide records.
struct ExamReportData
{
    const std::string& sheet; // the score sheet, Big5
    const ScoreFigures& figures;
};

class ExamScoreHandler
{
public:
    virtual ~ExamScoreHandler() = default;
    // The automatic save of an exam run: write the score file. Messages are owned by `owner`.
    virtual void WriteScoreFile(const ExamReportData& report, QWidget* owner) = 0;
    // Upload the score with its retries; `enableUploadButton` switches the report's
    // "上傳成績" button on (after a declined retry) or off (after a success).
    virtual void Upload(const ExamReportData& report, QWidget* owner,
                        const std::function<void(bool)>& enableUploadButton)
        = 0;
};

// The installed handler, or nullptr.
ExamScoreHandler* examScoreHandler();
// Installs `handler` (nullptr removes it) and returns the previous one.
std::unique_ptr<ExamScoreHandler> SetExamScoreHandler(std::unique_ptr<ExamScoreHandler> handler);
