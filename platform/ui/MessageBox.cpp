#include "platform/ui/MessageBox.h"

#include "platform/ui/ModalDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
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

// The program's messages name their buttons (按「是」..., 按「否」...): the buttons carry
// those Chinese captions, whatever language the desktop runs in.
QString captionOf(QMessageBox::StandardButton button)
{
    switch (button) {
        case QMessageBox::Ok:
            return QStringLiteral("確定");
        case QMessageBox::Cancel:
            return QStringLiteral("取消");
        case QMessageBox::Yes:
            return QStringLiteral("是(&Y)");
        case QMessageBox::No:
            return QStringLiteral("否(&N)");
        case QMessageBox::Retry:
            return QStringLiteral("重試(&R)");
        case QMessageBox::Abort:
            return QStringLiteral("中止(&A)");
        case QMessageBox::Ignore:
            return QStringLiteral("略過(&I)");
        default:
            return {};
    }
}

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

    // A box raised while its owner is still hidden (the score report uploads before it
    // shows) is centred on the screen rather than over the hidden window's corner.
    QWidget* owner = parent && parent->window()->isVisible() ? parent : nullptr;
    QMessageBox dialog(qtIcon(icon), box.caption, text, QMessageBox::NoButton, owner);
    // The box sizes itself by its text alone; a spacer across its grid keeps it wide
    // enough for the caption in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addItem(
            new QSpacerItem(captionFitWidth(box.caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    const std::vector<ButtonChoice> choices = buttonsOf(buttons);
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const ButtonChoice& choice : choices) {
        QPushButton* button = dialog.addButton(choice.button);
        button->setText(captionOf(choice.button));
        results.emplace_back(button, choice.result);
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
