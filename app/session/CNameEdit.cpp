#include "session/CNameEdit.h"

#include "setup/TestOptions.h"

#include <QKeyEvent>

CNameEdit::CNameEdit(QWidget* parent)
    : QLineEdit(parent)
{ }

void CNameEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Control:
            CtrlHeld = true;
            break;
        case Qt::Key_F2:
            if (CtrlHeld) {
                testOptions().Ding = !testOptions().Ding;
            }
            break;
        case Qt::Key_F3:
            if (CtrlHeld) {
                testOptions().Ding = true;
            }
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

void CNameEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        CtrlHeld = false;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CNameEdit::focusOutEvent(QFocusEvent* event)
{
    // A Ctrl released while another window has the keyboard is never seen here; without
    // this a later plain F2 would switch the sound.
    CtrlHeld = false;
    QLineEdit::focusOutEvent(event);
}
