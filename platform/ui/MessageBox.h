#pragma once
// Modal message boxes with the buttons, icons and results the program's dialogs expect.
// Tests install a ScriptedMessageBoxes object: it answers every box without showing it
// and keeps what would have been shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

namespace platform {

enum class MessageIcon
{
    None,
    Information,
    Exclamation,
    Stop,
    Question,
};

enum class MessageButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore,
};

// Dialog and message box results, with the numbers callers compare and store.
enum DialogResult : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct ShownMessageBox
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// The caption of a box raised without one: the program's file name without extension.
QString programCaption();

// Shows a modal box and returns the result of the button pressed (closing the box counts
// as its cancel button, or as the only button). An empty caption means programCaption().
int messageBox(const QString& text, const QString& caption = {}, MessageIcon icon = MessageIcon::None,
               MessageButtons buttons = MessageButtons::Ok, QWidget* parent = nullptr);

// The result a box gives when it is answered with its default (first) button.
int defaultResult(MessageButtons buttons);

// While an object of this class lives, message boxes are not shown: each is recorded and
// answered with the next queued answer, or with its default button once the queue is empty.
// Objects nest; the innermost one answers.
class ScriptedMessageBoxes
{
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void queueAnswer(int result) { m_answers.push_back(result); }
    const std::vector<ShownMessageBox>& shown() const { return m_shown; }
    // Texts of the boxes shown so far, in order.
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    friend int messageBox(const QString&, const QString&, MessageIcon, MessageButtons, QWidget*);
    int answer(ShownMessageBox box);

    std::deque<int> m_answers;
    std::vector<ShownMessageBox> m_shown;
    ScriptedMessageBoxes* m_outer = nullptr;
};

} // namespace platform
