#pragma once
// The notes window: what to mind in the two reading paces ("每句等待" and "不等待").

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <memory>

namespace Ui {
class CWatchout;
}

class CWatchout : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CWatchout(QWidget* parent = nullptr);
    ~CWatchout() override;

    // The notes: 21 lines, each ending in CR LF.
    static QString NotesText();

    QString m_strNotes; // shown by control 1060

private:
    std::unique_ptr<Ui::CWatchout> m_ui;
};
