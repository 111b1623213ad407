#include "examserver/CBulletin.h"

#include "examserver/ConnectionString.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"
#include "ui_CBulletin.h"

CBulletin::CBulletin(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CBulletin>())
{
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint
                   & ~Qt::WindowSystemMenuHint);
    connect(m_ui->previousButton, &QPushButton::clicked, this, &CBulletin::OnPrevious);
    connect(m_ui->nextButton, &QPushButton::clicked, this, &CBulletin::OnNext);
    connect(m_ui->endButton, &QPushButton::clicked, this, &CBulletin::accept);

    const std::string& userId = examineeInfo().UserId;
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;
    bool hasPointer = db.RunQuery(examdb::SQL_NEWS_POINTER(userId), rows) && !rows.AtEnd()
        && rows.ReadLong("News_ID", m_readPointer);
    m_insert = !hasPointer;
    const bool loaded
        = db.RunQuery(hasPointer ? examdb::SQL_NEWS_AFTER(m_readPointer) : examdb::SQL_NEWS_ALL(), rows);
    if (!loaded || rows.AtEnd()) {
        return;
    }
    for (rows.MoveFirst(); !rows.AtEnd(); rows.MoveNext()) {
        std::string title;
        std::string content;
        std::string link;
        rows.ReadText("Title", title);
        rows.ReadText("Content", content);
        rows.ReadText("Url", link);
        m_titles << platform::fromCp950(title);
        m_contents << platform::fromCp950(content);
        m_links << platform::fromCp950(link);
        ++m_count;
    }
    rows.MoveLast();
    rows.ReadLong("Id", m_readPointer);
    if (m_count == 1) {
        m_ui->nextButton->setEnabled(false);
        EnableEnd();
    }
    ShowCurrent();
}

CBulletin::~CBulletin()
{
    // Also after nothing was shown: a person without a pointer row gets one. A failure
    // only means the same announcements appear again at the next login.
    examdb::CDBConnection db(currentConnectionString());
    const std::string& userId = examineeInfo().UserId;
    db.RunStatement(m_insert ? examdb::SQL_NEWS_POINTER_INSERT(userId, m_readPointer)
                             : examdb::SQL_NEWS_POINTER_UPDATE(m_readPointer, userId));
}

void CBulletin::ShowCurrent()
{
    m_ui->titleEdit->setText(m_titles.value(m_current));
    m_ui->contentEdit->setPlainText(m_contents.value(m_current));
    m_ui->linkEdit->setText(m_links.value(m_current));
}

// Both arrows follow the position, so a list of two can be paged back and forth; 結束
// stays enabled once the last announcement has been reached.
void CBulletin::OnPrevious()
{
    if (m_current > 0) {
        --m_current;
        ShowCurrent();
    }
    m_ui->previousButton->setEnabled(m_current > 0);
    m_ui->nextButton->setEnabled(m_current < m_count - 1);
}

void CBulletin::OnNext()
{
    if (m_current + 1 >= m_count) {
        return;
    }
    ++m_current;
    ShowCurrent();
    m_ui->previousButton->setEnabled(m_current > 0);
    m_ui->nextButton->setEnabled(m_current < m_count - 1);
    if (m_current == m_count - 1) {
        EnableEnd();
    }
}

// 下一筆 is the default button while there is more to read; on the last announcement it
// is disabled, so Enter and the focus move to 結束 and the keyboard can close the window.
void CBulletin::EnableEnd()
{
    m_ui->endButton->setEnabled(true);
    m_ui->nextButton->setDefault(false);
    m_ui->endButton->setDefault(true);
    m_ui->endButton->setFocus();
}
