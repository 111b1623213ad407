#include "shell/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef VELLORA_INSTALL_PRIVATE_DIR
#define VELLORA_INSTALL_PRIVATE_DIR "lib/vellora"
#endif
#ifndef VELLORA_INSTALL_DATA_DIR
#define VELLORA_INSTALL_DATA_DIR "share/vellora"
#endif

QString InstallLayout::privateDirUnderPrefix()
{
    return QStringLiteral(VELLORA_INSTALL_PRIVATE_DIR);
}

QString InstallLayout::dataDirUnderPrefix()
{
    return QStringLiteral(VELLORA_INSTALL_DATA_DIR);
}

InstallLayout InstallLayout::detect(const QString& programDir, const QString& userDataHome)
{
    InstallLayout layout;
    layout.programDir = QDir::cleanPath(programDir);
    const QString suffix = QLatin1Char('/') + privateDirUnderPrefix();
    if (!layout.programDir.endsWith(suffix)) {
        return layout;
    }
    const QString prefix = layout.programDir.chopped(suffix.size());
    const QString dataDir = QDir::cleanPath(prefix + QLatin1Char('/') + dataDirUnderPrefix());
    if (!QFileInfo(dataDir).isDir() || userDataHome.isEmpty()) {
        return layout;
    }
    layout.dataDir = dataDir;
    layout.workingDir = QDir::cleanPath(userDataHome + QStringLiteral("/vellora"));
    return layout;
}

InstallLayout InstallLayout::ofThisProgram()
{
    // applicationDirPath() follows /proc/self/exe, so a start through the link in
    // PREFIX/bin finds the real program folder.
    return detect(QCoreApplication::applicationDirPath(),
                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}
