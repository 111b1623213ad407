#include "setup/CFileSelect.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/ui/MessageBox.h"
#include "setup/TestOptions.h"
#include "setup/TopicFolder.h"
#include "ui_CFileSelect.h"

#include <QDir>
#include <QFileDialog>

namespace {

CFileSelect::FolderBrowser& folderBrowser()
{
    static CFileSelect::FolderBrowser browser;
    return browser;
}

QString browseForFolder(QWidget* owner, const QString& title, const QString& start)
{
    if (folderBrowser()) {
        return folderBrowser()(owner, title, start);
    }
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

} // namespace

CFileSelect::CFileSelect(QWidget* parent)
    : ModalDialog(parent)
    , m_ui(std::make_unique<Ui::CFileSelect>())
{
    m_ui->setupUi(this);
    platform::seedRandom(static_cast<unsigned int>(platform::currentClock().time()));
    connect(m_ui->fileList, &QListWidget::currentRowChanged, this, &CFileSelect::OnSelectionChanged);
    connect(m_ui->fileList, &QListWidget::itemDoubleClicked, this, &CFileSelect::OnOK);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &CFileSelect::OnBrowse);
    connect(m_ui->randomButton, &QPushButton::clicked, this, &CFileSelect::PickAtRandom);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CFileSelect::OnOK);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CFileSelect::reject);
}

CFileSelect::~CFileSelect() = default;

void CFileSelect::SetFolderBrowser(FolderBrowser browser)
{
    folderBrowser() = std::move(browser);
}

void CFileSelect::SetDirectory(const QString& topicField)
{
    m_strDirectory = TopicFolderOf(topicField, QDir::currentPath(), QDir::currentPath());
    FillList();
    PickAtRandom();
}

void CFileSelect::FillList()
{
    m_ui->folderEdit->setText(m_strDirectory);
    const QString folder = QDir(QDir::currentPath()).absoluteFilePath(m_strDirectory);
    const TestOptions& o = testOptions();
    const QStringList kept
        = FilterChooserListing(folder, ChooserListing(folder), o.ExamTimeSpan, o.SpeechLevel);
    {
        const QSignalBlocker quiet(m_ui->fileList);
        m_ui->fileList->clear();
        m_ui->fileList->addItems(kept);
    }
    m_strSelection.clear();
    if (kept.isEmpty()) {
        platform::messageBox(QStringLiteral("抱歉，找不到擁有足夠大小的檔案！"), QStringLiteral("Vellora"),
                             platform::MessageIcon::None, platform::MessageButtons::Ok, this);
    }
}

void CFileSelect::PickAtRandom()
{
    const int count = m_ui->fileList->count();
    if (count == 0) {
        m_strSelection.clear();
        return;
    }
    const int row = platform::nextRandom() % count;
    m_ui->fileList->setCurrentRow(row);
    m_strSelection = m_ui->fileList->item(row)->text();
}

void CFileSelect::OnSelectionChanged()
{
    const QListWidgetItem* item = m_ui->fileList->currentItem();
    m_strSelection = item ? item->text() : QString();
}

void CFileSelect::OnBrowse()
{
    const QString chosen = browseForFolder(this, QStringLiteral("請選擇題庫路徑"), m_strDirectory);
    if (chosen.isEmpty()) {
        return;
    }
    m_strDirectory = chosen;
    FillList();
    PickAtRandom();
}

void CFileSelect::OnOK()
{
    if (m_strSelection.isEmpty()) {
        platform::messageBox(QStringLiteral("您還沒選定題目檔。"), QString(), platform::MessageIcon::None,
                             platform::MessageButtons::Ok, this);
        return;
    }
    testOptions().TopicPath = JoinTopicPath(m_strDirectory, m_strSelection);
    accept();
}
