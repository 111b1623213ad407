#include "platform/ui/ShellOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace platform {
namespace {

RecordedShellOpens* g_recorder = nullptr;

} // namespace

bool shellOpen(const QString& target)
{
    if (g_recorder) {
        g_recorder->opened.append(target);
        return true;
    }
    // A scheme of two letters or more: "C:" style drive letters never reach here on Linux,
    // but a one-letter scheme is no address either.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QUrl url = scheme.match(target).hasMatch() ? QUrl(target) : QUrl::fromLocalFile(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

RecordedShellOpens::RecordedShellOpens()
{
    g_recorder = this;
}

RecordedShellOpens::~RecordedShellOpens()
{
    g_recorder = nullptr;
}

} // namespace platform
