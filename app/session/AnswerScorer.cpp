#include "session/AnswerScorer.h"

#include "platform/Cp950.h"
#include "session/ScoreTally.h"
#include "session/ScoringClient.h"
#include "session/TranscriptBlock.h"
#include "session/text/TextCleanup.h"
#include "session/text/TextNormaliser.h"
#include "session/text/TranscriptWrap.h"
#include "setup/TestOptions.h"

#include <algorithm>

namespace {

constexpr int kTranscriptIndent = 8;

const std::string& missingMark()
{
    static const std::string mark = platform::utf8ToCp950("□");
    return mark;
}

// The box's text with every line break removed, as if its lines were taken one by one.
std::string joinLines(const std::string& boxText)
{
    std::string joined = boxText;
    std::erase_if(joined, [](char c) { return c == '\r' || c == '\n'; });
    return joined;
}

} // namespace

bool AnswerScorer::OnEnter(const std::string& boxText, std::int64_t now)
{
    RunState& run = runState();
    if (run.Reading && testOptions().WaitUser)
        return false;
    m_nEnterTime = now;
    std::string typed = session::NormaliseAnswer(joinLines(boxText));
    run.Pending = session::StripMarker(run.Pending);
    if (m_scoring) {
        if (testOptions().WaitUser)
            ScoreWaitMode(std::move(typed));
        else
            ScoreNoWaitMode(std::move(typed));
    }
    run.Scored = true;
    return true;
}

void AnswerScorer::ScoreWaitMode(std::string typed)
{
    RunState& run = runState();
    ScoreTally& tally = scoreTally();
    if (run.Pending.empty())
        return;
    const std::int64_t elapsed = m_nEnterTime - tally.LastMarkTime;
    tally.LastMarkTime = m_nEnterTime;
    std::string exam = run.Pending;
    tally.SpokenText += exam;

    m_scoring->OnTextScore(exam, typed);
    const int correct = m_scoring->OnGetScore();
    const int extra = m_scoring->GetOverCount();
    const int wrong = m_scoring->GetWrongCount();
    const int lose = m_scoring->GetLoseCount();
    const int untyped = m_scoring->UnTypeWords();
    m_nLastUntyped = untyped;
    tally.Extra += extra;
    tally.Correct += correct;
    tally.Wrong += wrong;
    tally.Missing += untyped + lose;
    const int read = m_scoring->OnGetWordCount(exam);
    tally.Read += read;
    tally.Typed += m_scoring->OnGetWordCount(typed);

    exam = session::WrapTranscript(session::StripControls(exam), kTranscriptIndent);
    const bool typedNothing = typed.empty();
    typed = session::WrapTranscript(typed, kTranscriptIndent);
    std::string marks = typedNothing ? std::string() : m_scoring->GetRevisedAns();
    for (int n = 0; n < untyped; ++n)
        marks += missingMark();
    m_strResult += (testOptions().ShowInputFlag == 1 ? typed : marks) + "\r\n";
    marks = session::WrapTranscript(marks, kTranscriptIndent);
    tally.Detail
        += TranscriptBlock(exam, typed, marks, {read, correct, wrong, untyped + lose, extra, elapsed});
    run.Pending.clear();
}

void AnswerScorer::ScoreNoWaitMode(std::string typed)
{
    RunState& run = runState();
    ScoreTally& tally = scoreTally();
    if (typed.empty() || run.Pending.empty())
        return;
    const std::int64_t elapsed = m_nEnterTime - tally.LastMarkTime;
    tally.LastMarkTime = m_nEnterTime;

    m_scoring->OnTextScore(run.Pending, typed);
    const int correct = m_scoring->OnGetScore();
    const int extra = m_scoring->GetOverCount();
    const int wrong = m_scoring->GetWrongCount();
    const int lose = m_scoring->GetLoseCount();
    tally.Correct += correct;
    tally.Extra += extra;
    tally.Wrong += wrong;
    tally.Missing += lose;

    // The scored stretch ends where the typing reached; the rest waits for the next Enter.
    const auto reached = static_cast<std::size_t>(
        std::clamp(m_scoring->GetUnTypePos(), 0, static_cast<int>(run.Pending.size())));
    std::string exam = run.Pending.substr(0, reached);
    tally.SpokenText += exam;
    const int read = m_scoring->OnGetWordCount(exam);
    tally.Read += read;
    tally.Typed += m_scoring->OnGetWordCount(typed);
    run.Pending.erase(0, reached);

    exam = session::WrapTranscript(session::StripControls(exam), kTranscriptIndent);
    typed = session::WrapTranscript(typed, kTranscriptIndent);
    std::string marks = m_scoring->GetRevisedAns();
    m_strResult += (testOptions().ShowInputFlag == 1 ? typed : marks) + "\r\n";
    marks = session::WrapTranscript(marks, kTranscriptIndent);
    tally.Detail
        += TranscriptBlock(exam, typed, marks, {read, correct, wrong, lose + m_nLastUntyped, extra, elapsed});
}
