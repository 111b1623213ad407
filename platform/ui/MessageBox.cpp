#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>

namespace platform {

namespace {

// Boxes belong to the thread that raises them: a script answers only its own thread's.
thread_local ScriptedMessageBoxes* g_script = nullptr;

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonChoice
{
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonChoice> buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
        case MessageButtons::Ok:
            return {{QMessageBox::Ok, IDOK}};
        case MessageButtons::OkCancel:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MessageButtons::YesNo:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MessageButtons::YesNoCancel:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MessageButtons::RetryCancel:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        case MessageButtons::AbortRetryIgnore:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
    }
    return {{QMessageBox::Ok, IDOK}};
}

// The result of closing a box with Escape or the window's close button.
int escapeResult(MessageButtons buttons)
{
    switch (buttons) {
        case MessageButtons::Ok:
            return IDOK;
        case MessageButtons::YesNo:
            return IDNO;
        case MessageButtons::AbortRetryIgnore:
            return IDABORT;
        default:
            return IDCANCEL;
    }
}

} // namespace

QString programCaption()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) {
        return QCoreApplication::applicationName();
    }
    return QFileInfo(path).completeBaseName();
}

int defaultResult(MessageButtons buttons)
{
    return buttonsOf(buttons).front().result;
}

int messageBox(const QString& text, const QString& caption, MessageIcon icon, MessageButtons buttons,
               QWidget* parent)
{
    ShownMessageBox box {text, caption.isEmpty() ? programCaption() : caption, icon, buttons};
    if (g_script) {
        return g_script->answer(std::move(box));
    }

    QMessageBox dialog(qtIcon(icon), box.caption, text, QMessageBox::NoButton, parent);
    const std::vector<ButtonChoice> choices = buttonsOf(buttons);
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const ButtonChoice& choice : choices) {
        results.emplace_back(dialog.addButton(choice.button), choice.result);
    }
    dialog.setDefaultButton(static_cast<QPushButton*>(results.front().first));
    dialog.exec();
    const QAbstractButton* clicked = dialog.clickedButton();
    for (const auto& [button, result] : results) {
        if (button == clicked) {
            return result;
        }
    }
    return escapeResult(buttons);
}

ScriptedMessageBoxes::ScriptedMessageBoxes()
    : m_outer(g_script)
{
    g_script = this;
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    g_script = m_outer;
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList list;
    for (const ShownMessageBox& box : m_shown) {
        list.append(box.text);
    }
    return list;
}

int ScriptedMessageBoxes::answer(ShownMessageBox box)
{
    const MessageButtons buttons = box.buttons;
    m_shown.push_back(std::move(box));
    if (m_answers.empty()) {
        return defaultResult(buttons);
    }
    const int result = m_answers.front();
    m_answers.pop_front();
    return result;
}

} // namespace platform
