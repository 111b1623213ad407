#pragma once
// The topic text box of the test window (control 1049): shows the text, takes no typing
// and gives nothing away. Text cannot be selected (so neither the clipboard nor the
// primary selection is filled from it), dragged out, or copied, and it has no context menu.

#include <QPlainTextEdit>

class CExamEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CExamEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
};
