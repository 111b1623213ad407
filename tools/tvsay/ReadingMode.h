#pragma once
// `tvsay read`: print how the speech engine reads a text, unit by unit, without sound.

namespace tvsay {

int runReadCommand(int argc, char** argv);
void printReadHelp();

} // namespace tvsay
