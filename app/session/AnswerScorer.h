#pragma once
// What one Enter in the answer box does: scores the typed text against the text read and
// not yet scored (RunState::Pending) through the scoring object, adds the counts to the
// run record, appends a transcript block and a result line. Wait mode scores everything
// read since the previous Enter; no-wait mode only as far as the typing reached.
// No widgets: the answer box hands over its text and shows nothing itself.

#include <cstdint>
#include <string>

class ScoringClient;

class AnswerScorer
{
public:
    void SetScoringClient(ScoringClient* client) { m_scoring = client; }

    // Handles an Enter with the box's text (Big5, line breaks included). False when the
    // Enter is refused because a sentence is still being read in wait mode: the text then
    // stays in the box. `now` is the calendar time in seconds.
    bool OnEnter(const std::string& boxText, std::int64_t now);

    // One line per scoring step: the typed text or the marks, as ShowInputFlag says.
    const std::string& ResultText() const { return m_strResult; }

private:
    void ScoreWaitMode(std::string typed);
    void ScoreNoWaitMode(std::string typed);

    std::int64_t m_nEnterTime = 0;
    int m_nLastUntyped = 0;
    std::string m_strResult;
    ScoringClient* m_scoring = nullptr;
};
