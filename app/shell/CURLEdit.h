#pragma once
// A link box: an edit control whose text is an address. The pointer over it is a hand;
// releasing the left button over it opens the text, trimmed of white space at both ends,
// through the desktop (nothing when only white space is left).

#include <QLineEdit>

class CURLEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CURLEdit(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
