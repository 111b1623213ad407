#pragma once
// The about box: the product picture, the product name and the installed version.

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <memory>

namespace Ui {
class CAboutDlg;
}

class CAboutDlg : public platform::ModalDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // "V<version>.<revision>  Build <build day>" of InstalledVersion.
    static QString VersionLine();

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};
