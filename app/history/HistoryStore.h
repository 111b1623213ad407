#pragma once
// The practice history: an SQLite database of finished practice runs in the user's data
// folder. Every failure (a damaged file, a locked database, a folder that cannot be made)
// comes back as a message in LastError(); nothing is thrown, and a file that is not a
// history is never written over.

#include "history/PracticeRun.h"

#include <QString>
#include <optional>
#include <vector>

class HistoryStore
{
public:
    // Opens (creating when missing) the history at `path`.
    explicit HistoryStore(QString path);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // $VELLORA_HISTORY when set, else history.sqlite in the program's folder of the
    // user's data home ($XDG_DATA_HOME/vellora).
    static QString DefaultPath();

    bool IsOpen() const { return m_open; }
    const QString& LastError() const { return m_error; }
    const QString& Path() const { return m_path; }

    // Stores the run; its new id, or nothing on failure.
    std::optional<std::int64_t> Add(const PracticeRun& run);
    // Every run, oldest first, without sheet and transcript when `withTexts` is false.
    std::optional<std::vector<PracticeRun>> Runs(bool withTexts = false);
    // The last `count` runs, oldest first.
    std::optional<std::vector<PracticeRun>> LastRuns(int count, bool withTexts = false);
    std::optional<PracticeRun> Run(std::int64_t id);

private:
    bool Prepare();
    std::optional<std::vector<PracticeRun>> Select(const QString& sql, bool withTexts, const QVariant& bound);

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_open = false;
};
