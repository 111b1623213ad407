#include "examserver/CConfirm.h"

#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"
#include "ui_CConfirm.h"

CConfirm::CConfirm(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CConfirm>())
{
    m_ui->setupUi(this);
    connect(m_ui->confirmButton, &QPushButton::clicked, this, &CConfirm::accept);
    connect(m_ui->reloginButton, &QPushButton::clicked, this, &CConfirm::reject);
    QPalette red = m_ui->warningLine->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    m_ui->warningLine->setPalette(red);

    const ExamineeInfo& info = examineeInfo();
    m_ui->courtEdit->setText(platform::fromCp950(info.CourtName));
    m_ui->accountEdit->setText(platform::fromCp950(info.UserId));
    m_ui->nameEdit->setText(platform::fromCp950(info.Name));

    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;
    int count = 0;
    // A count that cannot be read leaves the number empty; the examinee can still confirm.
    if (!db.RunQuery(examdb::SQL_EXAM_COUNT(info.UserId, examSession().ExamMonth), rows) || rows.AtEnd()
        || !rows.ReadInt("ExamCount", count)) {
        m_ui->warningLine->hide();
        return;
    }
    if (info.Excluded) {
        m_ui->warningLine->setText(
            QStringLiteral("您於 %1 - %2 被設定為排外，若進行測驗將計入貴院成績")
                .arg(platform::fromCp950(info.ExcludeFrom), platform::fromCp950(info.ExcludeTo)));
    } else {
        m_ui->warningLine->clear();
        m_ui->warningLine->hide();
    }
    m_ui->countEdit->setText(QString::number(count + 1));
}

CConfirm::~CConfirm() = default;
