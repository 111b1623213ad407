#include "shell/CURLEdit.h"

#include "platform/ui/ShellOpen.h"

#include <QMouseEvent>

CURLEdit::CURLEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CURLEdit::mouseMoveEvent(QMouseEvent* event)
{
    // A text field sets its own I-beam while the mouse moves over it.
    setCursor(Qt::PointingHandCursor);
    QLineEdit::mouseMoveEvent(event);
}

void CURLEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const QString address = text().trimmed();
        if (!address.isEmpty()) {
            platform::shellOpen(address);
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}
