#pragma once
// The last step of the exam login: who is about to be tested, the number this exam will
// have in the exam month, and a red warning when the department is excluded at present.

#include "platform/ui/ModalDialog.h"

#include <memory>

namespace Ui {
class CConfirm;
}

class CConfirm : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CConfirm(QWidget* parent = nullptr);
    ~CConfirm() override;

private:
    std::unique_ptr<Ui::CConfirm> m_ui;
};
