#pragma once
// Qt's own dialogs (choosing a file or a folder, printing) speak Traditional Chinese like
// the rest of the program.

namespace platform {

// Installs Qt's Traditional Chinese translation once, on first call: before the first
// standard dialog, so the program's start does not pay for it. True when it is
// installed; without the translation files the dialogs stay in English.
bool useChineseStandardDialogs();

} // namespace platform
