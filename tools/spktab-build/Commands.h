// The subcommands of spktab-build; each takes the arguments after its name and returns
// the process status.
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_COMMANDS_H
#define VELLORA_TOOLS_SPKTAB_BUILD_COMMANDS_H

namespace spktab {

int runTablesCommand(int argc, char** argv);
void printTablesHelp();
int runLookupCommand(int argc, char** argv);
void printLookupHelp();

} // namespace spktab

#endif
