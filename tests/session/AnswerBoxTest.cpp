#include "DictationFixture.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"
#include "session/CExamEdit.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

// The answer box during a wait-mode run with the first sentence read and waiting for Enter.
class AnswerBox : public DictationFixture
{
protected:
    void SetUp() override
    {
        DictationFixture::SetUp();
        useTopic("今天天氣很好。我們一起去公園散步。");
        openWindow(false);
        pressStart();
        tickUntilSentenceEnded();
        answer()->setFocus();
    }

    void preedit(const char* utf8)
    {
        QInputMethodEvent event(QString::fromUtf8(utf8), {});
        QApplication::sendEvent(answer(), &event);
    }
};

// Pre-edit text is shown but never typed text; an Enter while composing is the input
// method's; a multi-character commit is typed like any other text.
TEST_F(AnswerBox, OnlyCommittedInputMethodTextIsScored)
{
    preedit("ㄐㄧㄣ");
    EXPECT_TRUE(answer()->TypedText().empty());
    pressEnter(); // taken by the input method
    EXPECT_EQ(scoreTally().Read, 0);
    EXPECT_FALSE(runState().Pending.empty());

    commit("今天天氣");
    preedit("ㄏㄣ");
    pressEnter();
    EXPECT_EQ(scoreTally().Read, 0);
    commit("很好");
    EXPECT_EQ(answer()->toPlainText(), QStringLiteral("今天天氣很好"));
    pressEnter();
    EXPECT_EQ(scoreTally().Read, 6);
    EXPECT_EQ(scoreTally().Correct, 6);
    EXPECT_EQ(scoreTally().Typed, 6);
}

// Score during a composition still scores what was committed before it.
TEST_F(AnswerBox, ScoreWhileComposingScoresTheCommittedText)
{
    commit("今天天氣很好");
    preedit("ㄨㄛ");
    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(scoreTally().Read, 6);
    EXPECT_EQ(scoreTally().Correct, 6);
}

// Wait mode, Enter on an empty box: the sentence counts as read and all of it as missing;
// the result line is empty or the marks, as the options say.
TEST_F(AnswerBox, EmptyEnterInWaitModeCountsTheSentenceMissing)
{
    for (const auto& [showInput, line] : {std::pair {1, ""}, std::pair {2, "□□□□□□"}}) {
        testOptions().ShowInputFlag = showInput;
        runState().Pending = platform::utf8ToCp950("今天天氣很好。");
        const std::int32_t readBefore = scoreTally().Read;
        const std::int32_t missingBefore = scoreTally().Missing;
        const std::string resultBefore = answer()->ResultText();
        pressEnter();
        EXPECT_EQ(scoreTally().Read - readBefore, 6);
        EXPECT_EQ(scoreTally().Missing - missingBefore, 6);
        EXPECT_EQ(platform::cp950ToUtf8(answer()->ResultText().substr(resultBefore.size())),
                  std::string(line) + "\r\n");
    }
    EXPECT_NE(
        detailUtf8().find(
            "輸入句：\r\n標　記：□□□□□□\r\n朗讀6        正確0        ╳錯誤0        □漏打6        ＃多打0 "),
        std::string::npos)
        << detailUtf8();
}

// No-wait mode, Enter on an empty box: nothing is scored and no block is written, but the
// next sentence may follow.
TEST_F(AnswerBox, EmptyEnterInNoWaitModeScoresNothing)
{
    testOptions().WaitUser = false;
    runState().Scored = false;
    const std::string pending = runState().Pending;
    pressEnter();
    EXPECT_TRUE(runState().Scored);
    EXPECT_EQ(runState().Pending, pending);
    EXPECT_TRUE(scoreTally().Detail.empty());
}

// A line typed with 3x4 reaches the scoring as ３乘４.
TEST_F(AnswerBox, TypedTextIsNormalisedBeforeScoring)
{
    commit("今天3x4");
    pressEnter();
    EXPECT_NE(detailUtf8().find("輸入句：今天３乘４\r\n"), std::string::npos) << detailUtf8();
}

struct PasteCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// None of the copy and paste keys of this platform put anything into the answer box.
TEST_F(AnswerBox, PasteKeysInsertNothing)
{
    const PasteCase cases[] = {
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier},
        {"Paste key", Qt::Key_Paste, Qt::NoModifier},
    };
    for (const PasteCase& c : cases) {
        QApplication::clipboard()->setText(QStringLiteral("今天天氣很好"));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(answer(), &press);
        EXPECT_EQ(answer()->toPlainText(), QString()) << c.name;
    }
}

// Ctrl+C and Ctrl+Insert leave the clipboard alone, even with text selected.
TEST_F(AnswerBox, CopyKeysCopyNothing)
{
    commit("今天天氣");
    answer()->selectAll();
    for (const auto& [key, modifiers] :
         {std::pair {Qt::Key_C, Qt::ControlModifier}, std::pair {Qt::Key_Insert, Qt::ControlModifier}}) {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(answer(), key, modifiers);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

// Middle-click (primary selection paste) and a drop of text insert nothing; the right
// button opens no menu.
TEST_F(AnswerBox, MouseAndDropInsertNothing)
{
    QApplication::clipboard()->setText(QStringLiteral("公園"), QClipboard::Selection);
    QApplication::clipboard()->setText(QStringLiteral("公園"));
    QWidget* viewport = answer()->viewport();
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, QPoint(10, 10));
    EXPECT_EQ(answer()->toPlainText(), QString());

    QMimeData data;
    data.setText(QStringLiteral("公園散步"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(answer()->toPlainText(), QString());

    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(answer()->contextMenuPolicy(), Qt::NoContextMenu);
}

// The topic box: nothing can be typed into it, and neither the mouse nor the keyboard can
// select text in it (a selection would fill the primary selection).
TEST_F(AnswerBox, TopicBoxTakesNoTypingAndGivesNoSelection)
{
    auto* exam = platform::findControl<CExamEdit>(m_window.get(), 1049);
    const QString before = exam->toPlainText();
    ASSERT_FALSE(before.isEmpty());
    QTest::keyClicks(exam->viewport(), QStringLiteral("abc"));
    QTest::keyClick(exam, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(exam, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_FALSE(exam->textCursor().hasSelection());
    QTest::mousePress(exam->viewport(), Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(exam->viewport(), QPoint(200, 5));
    QTest::mouseRelease(exam->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseDClick(exam->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(exam->textCursor().hasSelection());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(exam, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(exam->toPlainText(), before);
}

// Every control of both windows can be named by a screen reader.
TEST_F(DictationFixture, EveryControlHasAnAccessibleName)
{
    for (const bool big : {false, true}) {
        useTopic("今天天氣很好。");
        openWindow(big);
        for (QWidget* control : m_window->findChildren<QWidget*>()) {
            const int id = platform::controlId(control);
            if (id == 0 || qobject_cast<QLabel*>(control))
                continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(node, nullptr) << id;
            EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty())
                << "control " << id << " big " << big;
        }
        m_window.reset();
    }
}

} // namespace
