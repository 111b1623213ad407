#include "session/ScoreTally.h"

void ScoreTally::ResetForNewCycle()
{
    SpokenText.clear();
    Detail.clear();
    Read = Typed = Correct = Wrong = Missing = Extra = 0;
}

void RunState::Reset()
{
    Pending.clear();
    Reading = false;
    Scored = true;
}

ScoreTally& scoreTally()
{
    static ScoreTally tally;
    return tally;
}

RunState& runState()
{
    static RunState state;
    return state;
}
