#pragma once
// Ending the program at once after a fatal start-up failure of the test window: no report,
// no clean-up of the flow, no crash and no core file. Output streams are flushed first, and
// the program holds no file open for writing at that point, so nothing is left half-written.

namespace session {

[[noreturn]] void TerminateProgram();

// Tests replace the last step (the process exit) to see what happened before it; the
// replacement must not return either.
using TerminateHook = void (*)();
void SetTerminateHook(TerminateHook hook);

} // namespace session
