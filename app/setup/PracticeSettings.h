#pragma once
// The practice settings file "Vellora.ini" in the current directory, section
// "Dictation_Practice": the examinee's practice choices kept between program starts.

#include <QString>

struct TestOptions;

// Path of the settings file: the current directory + "/Vellora.ini".
QString PracticeSettingsPath();

// Fills testOptions() from the settings file: missing file, section or key give the
// defaults; out-of-range values are repaired; every may-change flag is set and the live
// typing speed is shown.
void LoadPracticeSettings();

// Writes the options of testOptions() and, as "ExamDir", the folder of the topic file
// named by `topicField` (the set-up dialog's topic text). Write failures are ignored.
void SavePracticeSettings(const QString& topicField);

// The repairs of the loaded values, in their order.
void RepairPracticeSettings(TestOptions& options);
