#pragma once
// The topic chooser behind the set-up dialog's "自行尋找檔案": the topic files of one
// folder that are long enough for the chosen limit and speed, one of them picked at
// random, another folder through the folder browser. OK puts the chosen file's path
// into TestOptions::TopicPath. The process's current directory is never changed.

#include "platform/ui/ModalDialog.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class CFileSelect;
}

class CFileSelect : public platform::ModalDialog
{
    Q_OBJECT

public:
    // The folder browser: given the dialog, its title and the folder to start in, the
    // chosen folder, or an empty text when it was cancelled.
    using FolderBrowser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;

    explicit CFileSelect(QWidget* parent = nullptr);
    ~CFileSelect() override;

    // The topic field's text (a file or a folder): the folder it names is listed, or the
    // current directory when it names nothing. Call before exec().
    void SetDirectory(const QString& topicField);

    QString Directory() const { return m_strDirectory; }
    QString Selection() const { return m_strSelection; }

    // Replaces the folder browser (tests); an empty function restores the desktop's.
    static void SetFolderBrowser(FolderBrowser browser);

private:
    void FillList();
    void PickAtRandom();
    void OnSelectionChanged();
    void OnBrowse();
    void OnOK();

    std::unique_ptr<Ui::CFileSelect> m_ui;
    QString m_strDirectory;
    QString m_strSelection;
};
