#include "shell/CAboutDlg.h"

#include "examserver/InstalledVersion.h"
#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"
#include "shell/ProductArt.h"
#include "ui_CAboutDlg.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
    m_ui->picture->setPixmap(productPicture(ProductPicture::Title));
    m_ui->productName->setFont(platform::mingFont(22, 700));
    m_ui->productName->setText(QStringLiteral("Vellora"));
    m_ui->versionLine->setText(VersionLine());
    connect(m_ui->okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::VersionLine()
{
    const InstalledVersion& version = installedVersion();
    return QStringLiteral("V%1.%2  Build %3")
        .arg(version.CurVersion)
        .arg(version.CurRevision)
        .arg(platform::fromCp950(std::string_view(version.BuildDay)));
}
