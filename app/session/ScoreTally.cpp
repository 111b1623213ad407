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
    thread_local ScoreTally tally;
    return tally;
}

RunState& runState()
{
    thread_local RunState state;
    return state;
}
