#pragma once
// The test window. The flow builds it (standard size, or CDictationDlgBig on wide
// screens), gives it the exam text in exam mode and runs it modally; it always closes with
// IDOK. After Start a 500 ms tick reads the topic sentence by sentence through the speech
// engine, keeps the time and the live typing speed, and ends the run at the time limit or
// on 評分; the answer box scores each Enter. The run's counts and transcript are left in
// ScoreTally for the report.

#include "platform/ui/ModalDialog.h"
#include "session/text/DictationWindowKind.h"
#include "session/text/SentenceCursor.h"

#include <QTimer>
#include <memory>
#include <string>

class CAnsEdit;
class CExamEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScoringClient;
class SpeechLibrary;

class CDictationDlg : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CDictationDlg(QWidget* parent = nullptr);
    ~CDictationDlg() override;

    // Exam mode: the text of the run (Big5).
    void SetExamText(const std::string& text);

    // One tick of the run (the timer's handler; tests that drive the clock call it).
    void OnTimer();
    // While set, Start does not start the 500 ms timer: the caller ticks (tests, benchmarks).
    static void SetManualTicks(bool manual);

    // Escape and the close box do nothing: the run ends through Score or the time-out.
    void reject() override { }

protected:
    CDictationDlg(session::DictationWindowKind kind, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ComApartment;

    void OnInitDialog();
    void OnStart();
    void OnScore();
    void ReadNextSentence();
    bool EngineStopped() const;
    void SetHint(const QString& text);
    void ShowTopicText();
    void ScoreRemainder(std::int64_t now);
    bool IsBig() const { return m_kind == session::DictationWindowKind::Large; }

    const session::DictationWindowKind m_kind;
    std::unique_ptr<ComApartment> m_apartment;

    int m_nPauseTicks = 0;
    session::SentenceCursor m_cursor; // position and sentence heads
    bool m_bSilent = false;
    bool m_bTextRefused = false; // the engine refused the current sentence
    bool m_bFinished = false;
    bool m_bInitialised = false;
    std::string m_strExamText;
    std::string m_strCurrentSentence;
    std::unique_ptr<ScoringClient> m_scoring;
    QTimer m_timer;
    std::unique_ptr<SpeechLibrary> m_speech;
    QString m_strSpeed = QStringLiteral("0.00");
    std::string m_strShownResult; // what control 1050 shows, to skip unchanged updates

    CAnsEdit* m_ansEdit = nullptr; // 1001
    CExamEdit* m_examEdit = nullptr; // 1049
    QLineEdit* m_timeLimit = nullptr; // 1032
    QLineEdit* m_speed = nullptr; // 1031
    QLineEdit* m_elapsed = nullptr; // 1076
    QLineEdit* m_remaining = nullptr; // 1074
    QLineEdit* m_hint = nullptr; // 1060
    QPlainTextEdit* m_results = nullptr; // 1050
    QPushButton* m_start = nullptr; // 1002
    QPushButton* m_score = nullptr; // 1003
};
