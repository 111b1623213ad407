#pragma once
// Base of the program's dialogs: closing them by Escape or the window's close button ends
// them with IDCANCEL (2) and accepting with IDOK (1), the results their callers test.

#include "platform/ui/MessageBox.h"

#include <QDialog>

namespace platform {

class ModalDialog : public QDialog
{
    Q_OBJECT

public:
    // The results, reachable by their plain names inside every dialog class.
    static constexpr int IDOK = platform::IDOK;
    static constexpr int IDCANCEL = platform::IDCANCEL;

    explicit ModalDialog(QWidget* parent = nullptr);

    void accept() override { done(IDOK); }
    void reject() override { done(IDCANCEL); }
};

} // namespace platform
