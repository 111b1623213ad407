#pragma once
// The announcements new to the examinee, shown once after a successful exam login. The
// examinee pages to the last one before the dialog can be closed; destroying the dialog
// stores the newest announcement loaded as the examinee's read pointer on the server.

#include "platform/ui/ModalDialog.h"

#include <QStringList>
#include <cstdint>
#include <memory>

namespace Ui {
class CBulletin;
}

class CBulletin : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CBulletin(QWidget* parent = nullptr);
    ~CBulletin() override;

    // False when there was nothing to show: the caller does not show the dialog.
    bool HasAnnouncements() const { return m_count > 0; }

    void reject() override { } // Esc and the close command do nothing

private:
    void OnPrevious();
    void OnNext();
    void ShowCurrent();
    void EnableEnd();

    std::unique_ptr<Ui::CBulletin> m_ui;
    QStringList m_titles;
    QStringList m_contents;
    QStringList m_links;
    std::int32_t m_readPointer = 0;
    int m_count = 0;
    int m_current = 0;
    bool m_insert = false;
};
