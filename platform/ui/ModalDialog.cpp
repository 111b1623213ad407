#include "platform/ui/ModalDialog.h"

#include "platform/ui/QtTranslation.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QTimer>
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
    // Only a dialog narrower than its caption is touched: an explicit minimum width
    // replaces the layout's own, so it is never set below what the layout needs.
    if (visible && !windowTitle().isEmpty() && !(windowFlags() & Qt::FramelessWindowHint)) {
        const int needed = std::min(captionFitWidth(windowTitle()), maximumWidth());
        const int layoutWidth = layout() ? layout()->totalMinimumSize().width() : 0;
        if (needed > std::max({sizeHint().width(), minimumWidth(), layoutWidth})) {
            setMinimumWidth(needed);
        }
    }
    QDialog::setVisible(visible);
    // Qt's own texts (an edit's context menu, the file and print dialogs) in the
    // program's language, loaded once the first dialog is up rather than before it.
    static bool translationQueued = false;
    if (visible && !translationQueued) {
        translationQueued = true;
        QTimer::singleShot(0, [] { useChineseStandardDialogs(); });
    }
}

} // namespace platform
