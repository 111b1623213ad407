// The exam login windows offscreen against a seeded database: the login's controls and
// its outcomes, the confirmation's count and exclusion line, and the announcements'
// paging with the read pointer written when the window goes.

#include "ExamFixture.h"
#include "examserver/CBulletin.h"
#include "examserver/CConfirm.h"
#include "examserver/CServerLogin.h"
#include "examserver/ExamServerClient.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using examdb::SqlDialect;
using examserver::test::ExamFixture;

namespace {

// One application for the test program, ended by the test environment before the
// program exits (a function-local one outlived the SQL module's globals and crashed at exit).
class QtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "vellora";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

QApplication& application()
{
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

template<class T = QWidget> T* control(const QWidget* dialog, int id)
{
    T* found = platform::findControl<T>(dialog, id);
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

class ExamDialogsTest : public examserver::test::ExamDialectTest
{
protected:
    void SetUp() override
    {
        application();
        ExamDialectTest::SetUp();
    }
};

TEST_P(ExamDialogsTest, TheLoginHasItsControlsByIdWithNamesAndTypesCapitals)
{
    CServerLogin login;
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Vellora—測驗伺服器登入"));
    EXPECT_TRUE(control<QRadioButton>(&login, 1022)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(&login, 1023)->isChecked());
    EXPECT_EQ(control<QLineEdit>(&login, 1001)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(control<QPushButton>(&login, 1)->isDefault());
    // Fields are named by their labels.
    for (const QLabel* label : login.findChildren<QLabel*>()) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    QLineEdit* account = control<QLineEdit>(&login, 1000);
    account->setFocus();
    account->insert(QStringLiteral("a0"));
    emit account->textEdited(account->text());
    EXPECT_EQ(account->text(), QStringLiteral("A0"));
}

TEST_P(ExamDialogsTest, LoggingInConfirmedClosesWithOkAndTheTopicDeclinedEmptiesTheFields)
{
    for (const bool confirm : {false, true}) {
        CServerLogin login;
        control<QLineEdit>(&login, 1000)->setText(QString::fromUtf8("Ａ００１"));
        control<QLineEdit>(&login, 1001)->setText(QStringLiteral("Pw1"));
        int confirmResult = -1;
        // The confirmation opens modally inside the login handler: answer it when it shows.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* c = qobject_cast<CConfirm*>(top); c && c->isVisible()) {
                    EXPECT_EQ(control<QLineEdit>(c, 1025)->text(), QStringLiteral("A001"));
                    EXPECT_EQ(control<QLineEdit>(c, 1027)->text(), QStringLiteral("1"));
                    EXPECT_TRUE(control<QLineEdit>(c, 1028)->isHidden());
                    confirmResult = confirm ? c->IDOK : c->IDCANCEL;
                    c->done(confirmResult);
                }
            }
        });
        login.show();
        // Typing goes into the account field when the window opens.
        EXPECT_EQ(login.focusWidget(), control<QLineEdit>(&login, 1000));
        control<QLineEdit>(&login, 1001)->setFocus(); // the password was typed last
        control<QPushButton>(&login, 1)->click();
        EXPECT_NE(confirmResult, -1);
        if (confirm) {
            EXPECT_EQ(login.result(), login.IDOK);
            EXPECT_FALSE(login.GetTopicText().empty());
        } else {
            EXPECT_TRUE(login.isVisible());
            EXPECT_TRUE(control<QLineEdit>(&login, 1000)->text().isEmpty());
            EXPECT_TRUE(control<QLineEdit>(&login, 1001)->text().isEmpty());
            // Logging in again starts with the account, not in the emptied password field.
            EXPECT_EQ(login.focusWidget(), control<QLineEdit>(&login, 1000));
        }
    }
    EXPECT_TRUE(m_exam->scores().empty()); // nothing is registered by logging in
}

TEST_P(ExamDialogsTest, TheConfirmationCountsThisExamAndWarnsOfAnExclusionInRed)
{
    examineeInfo().UserId = "A001";
    examSession().ExamMonth = platform::utf8ToCp950("測驗月");
    ASSERT_TRUE(m_exam->registerRun());
    ASSERT_TRUE(m_exam->registerRun());
    examineeInfo().Excluded = true;
    examineeInfo().ExcludeFrom = "2011/03/01";
    examineeInfo().ExcludeTo = "2011/05/31";
    CConfirm confirm;
    EXPECT_EQ(control<QLineEdit>(&confirm, 1027)->text(), QStringLiteral("3"));
    QLineEdit* warning = control<QLineEdit>(&confirm, 1028);
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(),
              QStringLiteral("您於 2011/03/01 - 2011/05/31 被設定為排外，若進行測驗將計入貴院成績"));
    EXPECT_EQ(warning->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST_P(ExamDialogsTest, AnnouncementsArePagedToTheLastAndThePointerSkipsThemNextTime)
{
    ASSERT_TRUE(m_exam->adminExec({"INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES "
                                   "('N1', 'c1', 'http://example.org/1', '2099-12-31 00:00:00')",
                                   "INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES "
                                   "('N2', 'c2', '', '2099-12-31 00:00:00')",
                                   "INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES "
                                   "('N3', 'c3', '', '2099-12-31 00:00:00')"}));
    examineeInfo().UserId = "A001";
    {
        CBulletin bulletin;
        ASSERT_TRUE(bulletin.HasAnnouncements());
        auto* previous = control<QPushButton>(&bulletin, 1016);
        auto* next = control<QPushButton>(&bulletin, 1017);
        auto* end = control<QPushButton>(&bulletin, 1);
        EXPECT_EQ(control<QLineEdit>(&bulletin, 1018)->text(), QStringLiteral("N1"));
        EXPECT_EQ(control<QLineEdit>(&bulletin, 1020)->text(), QStringLiteral("http://example.org/1"));
        EXPECT_FALSE(previous->isEnabled());
        EXPECT_FALSE(end->isEnabled());
        next->click();
        next->click();
        EXPECT_EQ(control<QPlainTextEdit>(&bulletin, 1019)->toPlainText(), QStringLiteral("c3"));
        EXPECT_TRUE(end->isEnabled());
        EXPECT_FALSE(next->isEnabled());
        previous->click();
        EXPECT_TRUE(next->isEnabled());
        EXPECT_TRUE(end->isEnabled());
        bulletin.reject(); // Escape does nothing
        EXPECT_EQ(bulletin.result(), 0);
    }
    CBulletin again;
    EXPECT_FALSE(again.HasAnnouncements());
}

// On the last announcement 下一筆 is disabled: Enter then closes the window through 結束.
TEST_P(ExamDialogsTest, EnterClosesTheAnnouncementsOnceTheLastIsShown)
{
    ASSERT_TRUE(m_exam->adminExec({"INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES "
                                   "('N1', 'c1', '', '2099-12-31 00:00:00')",
                                   "INSERT INTO tbNews (Title, Content, Url, ExpiredDAte) VALUES "
                                   "('N2', 'c2', '', '2099-12-31 00:00:00')"}));
    examineeInfo().UserId = "A001";
    CBulletin bulletin;
    ASSERT_TRUE(bulletin.HasAnnouncements());
    bulletin.show();
    const auto pressEnter = [&bulletin] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&bulletin, &enter);
    };
    pressEnter(); // the default 下一筆 pages on
    EXPECT_EQ(control<QLineEdit>(&bulletin, 1018)->text(), QStringLiteral("N2"));
    EXPECT_TRUE(bulletin.isVisible());
    EXPECT_EQ(bulletin.focusWidget(), control<QPushButton>(&bulletin, 1));
    pressEnter();
    EXPECT_FALSE(bulletin.isVisible());
    EXPECT_EQ(bulletin.result(), bulletin.IDOK);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ExamDialogsTest, ::testing::ValuesIn(examdb::test::testDialects()),
                         examdb::test::dialectTestName);

} // namespace
