#pragma once
// Qt's own dialogs (choosing a file or a folder, printing) speak Traditional Chinese like
// the rest of the program.

namespace platform {

// Installs Qt's Traditional Chinese translation once, on first call. The program's
// dialogs call it when the first of them is up, so the start does not wait for it. True
// when it is installed; without the translation files the texts stay in English.
bool useChineseStandardDialogs();

} // namespace platform
