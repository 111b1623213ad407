#include "report/CReport.h"

#include "platform/ui/ControlId.h"
#include "session/ScoreTally.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CReport::CReport(QWidget* parent)
    : ModalDialog(parent)
{
    setWindowTitle(QStringLiteral("Vellora—得分報告"));
    const ScoreTally& tally = scoreTally();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("朗讀字數："), new QLabel(QString::number(tally.Read), this));
    form->addRow(QStringLiteral("輸入字數："), new QLabel(QString::number(tally.Typed), this));
    form->addRow(QStringLiteral("正確字數："), new QLabel(QString::number(tally.Correct), this));
    form->addRow(QStringLiteral("錯誤字數："), new QLabel(QString::number(tally.Wrong), this));
    form->addRow(QStringLiteral("漏打字數："), new QLabel(QString::number(tally.Missing), this));
    form->addRow(QStringLiteral("多打字數："), new QLabel(QString::number(tally.Extra), this));
    layout->addLayout(form);

    auto* row = new QHBoxLayout;
    auto* again = new QPushButton(QStringLiteral("繼續測驗"), this);
    platform::setControlId(again, IDOK);
    auto* leave = new QPushButton(QStringLiteral("結束離開"), this);
    platform::setControlId(leave, IDCANCEL);
    row->addWidget(again);
    row->addWidget(leave);
    layout->addLayout(row);
    connect(again, &QPushButton::clicked, this, &CReport::accept);
    connect(leave, &QPushButton::clicked, this, &CReport::reject);
}
