#pragma once
// The practice settings file "Vellora.ini" in the current directory, section
// "Dictation_Practice": the examinee's practice choices kept between program starts.

#include <QString>

struct TestOptions;

// Path of the settings file: the current directory + "/Vellora.ini".
QString PracticeSettingsPath();

// Fills testOptions() from the settings file: missing file, section or key give the
// defaults; out-of-range values are repaired; every may-change flag is set and the live
// typing speed is shown. Returns a message for the examinee when the file exists but
// cannot be read (the defaults are then used), otherwise an empty text.
QString LoadPracticeSettings();

// Writes the options of testOptions() and, as "ExamDir", the folder of the topic file
// named by `topicField` (the set-up dialog's topic text). Write failures of a writable
// folder (read-only file, missing folder) are ignored. Returns a message when nothing was
// written because the existing file cannot be read (it is left as it is), or when the
// topic folder's name cannot be stored (a line end in it); otherwise an empty text.
QString SavePracticeSettings(const QString& topicField);

// The repairs of the loaded values, in their order.
void RepairPracticeSettings(TestOptions& options);
