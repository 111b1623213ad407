#include "platform/ui/ModalDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>

namespace platform {

namespace {

// Window icon, minimise, maximise and close buttons and the margins between them, as
// the common window managers draw them.
constexpr int kTitleBarChrome = 120;

} // namespace

int captionFitWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarChrome;
}

ModalDialog::ModalDialog(QWidget* parent)
    : QDialog(parent)
{ }

void ModalDialog::setVisible(bool visible)
{
    if (visible && !windowTitle().isEmpty() && !(windowFlags() & Qt::FramelessWindowHint)) {
        const int needed = std::min(captionFitWidth(windowTitle()), maximumWidth());
        if (minimumWidth() < needed) {
            setMinimumWidth(needed);
        }
    }
    QDialog::setVisible(visible);
}

} // namespace platform
