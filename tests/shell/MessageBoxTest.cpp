#include "platform/ui/MessageBox.h"

#include "QtApp.h"
#include "platform/ui/ModalDialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using namespace platform;

namespace {

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Presses the button with `text` of the message box that is about to open.
void pressWhenShown(const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) != QMessageBox::InvalidRole && button->text().remove('&') == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
}

} // namespace

TEST(MessageBox, ScriptRecordsWhatWasShownAndAnswersInTurn)
{
    ScriptedMessageBoxes script;
    script.queueAnswer(IDNO);
    EXPECT_EQ(messageBox("first", "Vellora", MessageIcon::Exclamation, MessageButtons::YesNo), IDNO);
    // Once the queue is empty the default (first) button answers.
    EXPECT_EQ(messageBox("second", "Vellora", MessageIcon::Question, MessageButtons::YesNoCancel), IDYES);
    EXPECT_EQ(messageBox("third"), IDOK);

    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].caption, "Vellora");
    EXPECT_EQ(script.shown()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(script.shown()[0].buttons, MessageButtons::YesNo);
    // A box without caption carries the program's file name.
    EXPECT_EQ(script.shown()[2].caption, "shell-dialog-tests");
    EXPECT_EQ(script.texts(), (QStringList {"first", "second", "third"}));
}

TEST(MessageBox, InnerScriptAnswersUntilItEnds)
{
    ScriptedMessageBoxes outer;
    {
        ScriptedMessageBoxes inner;
        messageBox("inner");
        EXPECT_EQ(inner.texts(), QStringList {"inner"});
    }
    messageBox("outer");
    EXPECT_EQ(outer.texts(), QStringList {"outer"});
}

TEST(MessageBox, RealBoxReturnsThePressedButtonWithCaptionAndIcon)
{
    struct Case
    {
        MessageButtons buttons;
        QString press;
        int result;
    };
    const Case cases[] = {
        // The buttons read as the messages name them (按「是」, 按「否」, 按「取消」).
        {MessageButtons::Ok, "確定", IDOK},
        {MessageButtons::OkCancel, "取消", IDCANCEL},
        {MessageButtons::YesNo, "否(N)", IDNO},
        {MessageButtons::YesNoCancel, "是(Y)", IDYES},
        {MessageButtons::YesNoCancel, "取消", IDCANCEL},
        {MessageButtons::RetryCancel, "重試(R)", IDRETRY},
        {MessageButtons::AbortRetryIgnore, "略過(I)", IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                icon = box->icon();
            }
        });
        pressWhenShown(c.press);
        EXPECT_EQ(messageBox("text", "Vellora", MessageIcon::Exclamation, c.buttons), c.result);
        EXPECT_EQ(caption, "Vellora");
        EXPECT_EQ(icon, QMessageBox::Warning);
    }
}

TEST(MessageBox, ClosingARealBoxCountsAsItsCancelButton)
{
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(messageBox("text", "Vellora", MessageIcon::Question, MessageButtons::YesNoCancel), IDCANCEL);
}

// The title bar has room for the caption: a box with a short text is widened for it.
TEST(MessageBox, ARealBoxIsWideEnoughForItsCaption)
{
    const QString caption = QStringLiteral("Vellora—測驗伺服器登入");
    int width = 0;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            box->accept();
        }
    });
    messageBox(QStringLiteral("上傳成績成功。"), caption);
    EXPECT_GE(width, captionFitWidth(caption));
}

// A box raised while its owner is still hidden (the report uploads before it shows) is
// centred on the screen, not over the hidden window's corner.
TEST(MessageBox, ABoxOfAHiddenOwnerIsCentredOnTheScreen)
{
    QWidget hiddenOwner;
    hiddenOwner.setGeometry(0, 0, 600, 400);
    QPoint centre;
    QRect screen;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            centre = box->geometry().center();
            screen = box->screen()->availableGeometry();
            box->accept();
        }
    });
    messageBox(QStringLiteral("上傳成績成功。"), {}, MessageIcon::None, MessageButtons::Ok, &hiddenOwner);
    ASSERT_TRUE(screen.isValid());
    EXPECT_LE((centre - screen.center()).manhattanLength(), 4);
}

TEST(ModalDialog, IsShownWideEnoughForItsCaption)
{
    ModalDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Vellora—測驗伺服器登入"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("帳號："), &dialog));
    dialog.show();
    EXPECT_GE(dialog.width(), captionFitWidth(dialog.windowTitle()));
    dialog.hide();
}

// A dialog whose layout is wider than its caption keeps the layout's width: nothing in
// it is cut short.
TEST(ModalDialog, KeepsTheWidthItsLayoutNeeds)
{
    ModalDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Vellora"));
    auto* layout = new QHBoxLayout(&dialog);
    QList<QPushButton*> buttons;
    for (int n = 0; n < 6; ++n) {
        buttons << new QPushButton(QStringLiteral("紀錄書記官首頁"), &dialog);
        layout->addWidget(buttons.back());
    }
    dialog.resize(100, 50); // as a form's stored geometry may be smaller than its layout
    dialog.show();
    for (const QPushButton* button : buttons) {
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
    }
    dialog.hide();
}
