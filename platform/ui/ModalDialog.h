#pragma once
// Base of the program's dialogs: closing them by Escape or the window's close button ends
// them with IDCANCEL (2) and accepting with IDOK (1), the results their callers test.
// A dialog is shown at least as wide as its caption needs, so the title bar does not cut
// the caption short.

#include "platform/ui/MessageBox.h"

#include <QDialog>

namespace platform {

// The width a window needs for `caption` in its title bar: the text in a bold face of the
// application font, with room for the window icon and the title-bar buttons.
int captionFitWidth(const QString& caption);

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
    // Widens the dialog for its caption before it is laid out and placed.
    void setVisible(bool visible) override;
};

} // namespace platform
