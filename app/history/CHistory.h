#pragma once
// The history window: the past practice runs newest first (a run's sheet and transcript
// open in the score sheet window), the list exported as CSV, and the weak characters of
// the recent runs with a command that writes a practice topic rich in them.

#include "history/PracticeRun.h"
#include "history/WeakCharacters.h"
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <memory>
#include <vector>

namespace Ui {
class CHistory;
}

class CHistory : public platform::ModalDialog
{
    Q_OBJECT

public:
    // The history at `historyPath`; practice topics are written to `topicFolder`.
    CHistory(QString historyPath, QString topicFolder, QWidget* parent = nullptr);
    ~CHistory() override;

    // Weak characters are counted over this many of the latest runs.
    static constexpr std::size_t kWeakRunCount = 30;

    void OnViewRun(); // the selected run's sheet and transcript
    void OnExportCsv();
    void OnWritePracticeTopic();

    const std::vector<PracticeRun>& Runs() const { return m_runs; }
    const std::vector<WeakCharacter>& Weak() const { return m_weak; }

private:
    void Load();
    void FillRunList();
    void FillWeakList();

    std::unique_ptr<Ui::CHistory> m_ui;
    QString m_historyPath;
    QString m_topicFolder;
    std::vector<PracticeRun> m_runs; // newest first, figures only
    std::vector<WeakCharacter> m_weak;
};
