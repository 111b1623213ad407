#include "session/CAnsEdit.h"

#include "platform/Clock.h"
#include "platform/Cp950.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Keys that copy or paste, with the Ctrl+C and Ctrl+V characters among them.
bool isCopyOrPaste(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste))
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert
        && (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier))
        return true;
    if (modifiers == Qt::ControlModifier && (event->key() == Qt::Key_C || event->key() == Qt::Key_V))
        return true;
    return event->text() == QChar(0x03) || event->text() == QChar(0x16);
}

} // namespace

CAnsEdit::CAnsEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setTabChangesFocus(true);
}

std::string CAnsEdit::TypedText() const
{
    const QByteArray big5 = platform::toCp950(toPlainText());
    return std::string(big5.constData(), static_cast<std::size_t>(big5.size()));
}

// The window's own Enter at the end of the run scores the committed text even while an
// input method is composing (the pre-edit is not part of it).
void CAnsEdit::PressEnter()
{
    OnEnter();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QPlainTextEdit::keyPressEvent(&press);
}

void CAnsEdit::OnEnter()
{
    if (m_scorer.OnEnter(TypedText(), platform::currentClock().time())) {
        clear();
        emit enterScored();
    }
}

void CAnsEdit::keyPressEvent(QKeyEvent* event)
{
    if (isCopyOrPaste(event)) {
        event->accept();
        return;
    }
    if (isEnter(event)) {
        // While composing, the Enter is the input method's (it commits or is dropped).
        if (m_bComposing) {
            event->accept();
            return;
        }
        OnEnter();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CAnsEdit::inputMethodEvent(QInputMethodEvent* event)
{
    m_bComposing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

// Middle-click pastes the primary selection on this platform: the button does nothing here.
void CAnsEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void CAnsEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void CAnsEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// Every paste and drop path of the editor ends here; nothing gets in.
bool CAnsEdit::canInsertFromMimeData(const QMimeData*) const
{
    return false;
}

void CAnsEdit::insertFromMimeData(const QMimeData*) { }

void CAnsEdit::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void CAnsEdit::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void CAnsEdit::dropEvent(QDropEvent* event)
{
    event->ignore();
}
