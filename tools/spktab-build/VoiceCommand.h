#pragma once
// The `voices` subcommand of spktab-build.

namespace spktab {

int runVoicesCommand(int argc, char** argv);
void printVoicesHelp();

} // namespace spktab
