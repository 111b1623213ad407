#pragma once
// The score report after every test window: IDOK ("繼續測驗") starts the next cycle, any
// other close ends the loop.
//
// This is the minimal report step (the six counts and the two buttons) that keeps the
// cycle running; the complete score report with its figures, sheet, saving and upload
// replaces it in place.

#include "platform/ui/ModalDialog.h"

class CReport : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CReport(QWidget* parent = nullptr);
};
