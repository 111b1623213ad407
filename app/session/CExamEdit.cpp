#include "session/CExamEdit.h"

#include <QKeyEvent>
#include <QMimeData>

CExamEdit::CExamEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // No selection at all: a selection would fill the primary selection on this platform.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

// Scrolling keys still move the view; everything that types, selects or copies is dropped.
void CExamEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (event->modifiers() == Qt::NoModifier) {
                QPlainTextEdit::keyPressEvent(event);
                return;
            }
            break;
        default:
            break;
    }
    event->accept();
}

void CExamEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}

void CExamEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void CExamEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

QMimeData* CExamEdit::createMimeDataFromSelection() const
{
    return new QMimeData;
}
