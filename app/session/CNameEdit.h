#pragma once
// The name box of the set-up dialog (control 1004). Ctrl+F2 switches the end-of-sentence
// sound (TestOptions::Ding) on or off, Ctrl+F3 switches it on; nothing shows the change,
// and a successful practice OK stores it. Every key then gets the normal editing.

#include <QLineEdit>

class CNameEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CNameEdit(QWidget* parent = nullptr);

    bool CtrlHeld = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
