#include "report/TextReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

namespace {

SaveFileChooser& installedChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

std::optional<QString> desktopSaveDialog(QWidget* owner, const SaveFileRequest& request)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.presetPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString TextReportName(const QString& reportDir, std::int64_t startTime, std::uint32_t tick)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(startTime);
    const int month = local.isValid() ? local.date().month() : 0;
    const int day = local.isValid() ? local.date().day() : 0;
    // No folder set (the settings were never read): the current directory, not the root.
    const QString folder = reportDir.isEmpty() ? QDir::currentPath() : reportDir;
    return folder + QLatin1Char('/')
        + QString::asprintf("%02d%02d%04X.txt", month, day, static_cast<unsigned>((tick / 1024) % 65536));
}

bool WriteTextReport(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // The permission bits decide, not the process's rights: a report saved earlier stays
    // untouched even for a user who could write over it.
    if (file.exists() && !(file.permissions() & QFileDevice::WriteOwner)) {
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    const bool flushed = file.flush();
    file.close();
    if (written != static_cast<qint64>(bytes.size()) || !flushed || file.error() != QFileDevice::NoError) {
        if (QFileInfo(path).isFile()) {
            file.remove();
        }
        return false;
    }
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool RemoveExistingFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

std::optional<QString> ChooseSaveFile(QWidget* owner, const SaveFileRequest& request)
{
    const SaveFileChooser& chooser = installedChooser();
    return chooser ? chooser(owner, request) : desktopSaveDialog(owner, request);
}

SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser)
{
    return std::exchange(installedChooser(), std::move(chooser));
}

QString ExportFolder(const QString& fallback)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents;
    }
    return fallback.isEmpty() ? QDir::currentPath() : fallback;
}

QString SaveFailedText()
{
    return QStringLiteral("無法儲存報告，\n可能有同檔名的檔案存在，或是儲存目錄不存在。");
}
