#include "setup/PracticeSettings.h"

#include "platform/ProfileFile.h"
#include "setup/TestOptions.h"
#include "setup/TopicFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>

namespace {

constexpr char kSection[] = "Dictation_Practice";
// Folder texts are file-system paths; they are kept whole (no 259-byte limit).
constexpr std::size_t kPathBuffer = 4096;

QString inCurrentDirectory(const QString& name)
{
    QString directory = QDir::currentPath();
    if (!directory.endsWith(QLatin1Char('/'))) {
        directory += QLatin1Char('/');
    }
    return directory + name;
}

std::string pathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString pathFromBytes(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString readPath(const QString& file, const char* key, const QString& defaultPath)
{
    return pathFromBytes(platform::profileString(file, kSection, key, pathBytes(defaultPath), kPathBuffer));
}

void writeNumber(const QString& file, const char* key, int value)
{
    platform::writeProfileString(file, kSection, key, std::to_string(value));
}

} // namespace

QString PracticeSettingsPath()
{
    return inCurrentDirectory(QStringLiteral("Vellora.ini"));
}

void RepairPracticeSettings(TestOptions& options)
{
    if (options.ExamTimeSpan > 30) {
        options.ExamTimeSpan = 30;
    } else if (options.ExamTimeSpan < 0) {
        options.ExamTimeSpan = 5;
    }
    if (options.CustomTime > 30) {
        options.CustomTime = 30;
    } else if (options.CustomTime < 1) {
        options.CustomTime = 1;
    }
    if (options.ExamTimeSpan != 0 && options.ExamTimeSpan != 5 && options.ExamTimeSpan != 10) {
        options.CustomTime = options.ExamTimeSpan;
    }
    if (options.ShowTextFlag < 1 || options.ShowTextFlag > 3) {
        options.ShowTextFlag = 2;
    }
    if (options.ShowInputFlag != 1 && options.ShowInputFlag != 2) {
        options.ShowInputFlag = 1;
    }
    // 16 stays: it has no speed-table row, so a run keeps the previous speech parameters.
    if (options.SpeechLevel > 16) {
        options.SpeechLevel = 8;
    } else if (options.SpeechLevel < 1) {
        options.SpeechLevel = 1;
    }
}

QString LoadPracticeSettings()
{
    const QString file = PracticeSettingsPath();
    TestOptions& options = testOptions();
    const bool readable = platform::profileFileReadable(file);

    options.ExamTimeSpan = platform::profileInt(file, kSection, "ExamTimeSpan", 5);
    options.CustomTime = platform::profileInt(file, kSection, "CustomTime", 3);
    options.ShowTextFlag = platform::profileInt(file, kSection, "ShowTextFlag", 2);
    options.ShowInputFlag = platform::profileInt(file, kSection, "ShowInputFlag", 1);
    options.SpeechLevel = platform::profileInt(file, kSection, "SpeechLevel", 5);
    options.ShowSpeed = true;

    options.TopicPath = readPath(file, "ExamDir", inCurrentDirectory(QStringLiteral("Subject")));
    options.ReportDir = readPath(file, "ReportDir", inCurrentDirectory(QStringLiteral("Exam")));

    options.TimeOpen = options.ShowOpen = options.ReportOpen = options.SpeedOpen = 1;
    options.VoiceTypeOpen = options.WaitUserOpen = options.ExamFileOpen = 1;

    RepairPracticeSettings(options);

    options.WaitUser = platform::profileInt(file, kSection, "WaitUser", 1) != 0;
    options.Ding = platform::profileInt(file, kSection, "Ding", 1) != 0;
    options.VoiceType = platform::profileInt(file, kSection, "VoiceType", 119) == 109 ? 'm' : 'w';
    if (!readable) {
        return QStringLiteral("無法讀取設定檔 %1，本次使用預設設定；原檔保持不變。").arg(file);
    }
    return {};
}

QString SavePracticeSettings(const QString& topicField)
{
    const QString file = PracticeSettingsPath();
    const TestOptions& options = testOptions();
    // Writing a file that cannot be read would replace it and lose its other settings.
    if (!platform::profileFileReadable(file)) {
        return QStringLiteral("無法讀取設定檔 %1，本次設定未儲存；原檔保持不變。").arg(file);
    }

    writeNumber(file, "ExamTimeSpan", options.ExamTimeSpan);
    writeNumber(file, "CustomTime", options.CustomTime);
    writeNumber(file, "ShowTextFlag", options.ShowTextFlag);
    writeNumber(file, "ShowInputFlag", options.ShowInputFlag);
    writeNumber(file, "SpeechLevel", options.SpeechLevel);
    writeNumber(file, "VoiceType", static_cast<unsigned char>(options.VoiceType));
    writeNumber(file, "WaitUser", options.WaitUser ? 1 : 0);
    writeNumber(file, "Ding", options.Ding ? 1 : 0);

    // A topic that cannot be found leaves the stored folder as it was.
    const QString found = FindFirstEntry(topicField);
    if (found.isEmpty()) {
        return {};
    }
    const QString folder = QFileInfo(found).absolutePath();
    if (folder.contains(QLatin1Char('\r')) || folder.contains(QLatin1Char('\n'))) {
        return QStringLiteral("題目資料夾的名稱含有換行字元，無法記在設定檔中；其他設定已儲存。");
    }
    platform::writeProfileString(file, kSection, "ExamDir", pathBytes(folder));
    return {};
}
