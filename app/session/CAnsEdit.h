#pragma once
// The answer box of the test window (control 1001). Enter scores what was typed (see
// AnswerScorer) and then goes on to insert its line break. Only committed text is typed
// text: an input method's pre-edit is never scored, and an Enter that reaches the box
// while the input method is composing belongs to the input method. Nothing can be pasted
// or dropped into the box: the copy and paste keys (Ctrl+C, Ctrl+V, Ctrl+Insert,
// Shift+Insert), middle-click paste of the primary selection, drag and drop and the
// context menu all do nothing.

#include "session/AnswerScorer.h"

#include <QPlainTextEdit>
#include <string>

class ScoringClient;

class CAnsEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CAnsEdit(QWidget* parent = nullptr);

    void SetScoringClient(ScoringClient* client) { m_scorer.SetScoringClient(client); }
    const std::string& ResultText() const { return m_scorer.ResultText(); }
    // The committed text of the box, Big5, line breaks as "\n".
    std::string TypedText() const;
    // An Enter key press, as the Score action sends it.
    void PressEnter();

signals:
    // An Enter was scored (the run state changed).
    void enterScored();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnEnter();

    AnswerScorer m_scorer;
    bool m_bComposing = false;
};
