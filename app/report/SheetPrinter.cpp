#include "report/SheetPrinter.h"

#include "platform/Clock.h"
#include "platform/OptionalModule.h"
#include "platform/ui/MessageBox.h"
#include "report/TextReport.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <optional>

namespace {

constexpr int kPrintedPagesAtMost = 20;
// A PDF holds every page; this only ends a text that could never fit.
constexpr int kPdfPagesAtMost = 100000;
// The PDF file's pages: those of a printer writing PDF, A4 with 10 mm margins at 1200
// dots per inch.
constexpr int kPdfResolution = 1200;

void showFailure(const QString& text, QWidget* owner)
{
    platform::messageBox(text, QStringLiteral("Vellora"), platform::MessageIcon::None,
                         platform::MessageButtons::Ok, owner);
}

} // namespace

PrintOutcome PrintScoreText(const std::string& big5Text, std::int64_t startTime, QWidget* owner)
{
    static platform::OptionalModule module {QString::fromLatin1(kPrintModuleFile)};
    const auto printSheet = reinterpret_cast<PrintSheetFunction>(module.resolve(kPrintSheetEntry));
    if (!printSheet) {
        showFailure(
            QStringLiteral("無法載入列印模組 %1，不能列印。\n%2").arg(module.fileName(), module.errorText()),
            owner);
        return PrintOutcome::ModuleMissing;
    }
    const PrintOutcome outcome = printSheet(big5Text, startTime, kPrintedPagesAtMost, owner);
    if (outcome == PrintOutcome::NoPrinter) {
        showFailure(QStringLiteral("找不到印表機，\n請確定您的印表機安裝正確。"), owner);
    } else if (outcome == PrintOutcome::StartFailed) {
        showFailure(QStringLiteral("印表機初始化失敗！！"), owner);
    } else if (outcome == PrintOutcome::PageFailed) {
        showFailure(QStringLiteral("無法開啟列印頁。"), owner);
    }
    return outcome;
}

bool WriteScorePdf(const QString& path, const std::string& big5Text, std::int64_t startTime)
{
    std::optional<PrintOutcome> outcome;
    {
        // The writer finishes the file when it goes.
        QPdfWriter writer(path);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("CDC::StartDoc() Code Fragment"));
        outcome = PaintSheetPages(writer, kPdfResolution, big5Text, startTime, kPdfPagesAtMost, 0);
    }
    if (outcome != PrintOutcome::Printed) {
        QFile::remove(path);
        return false;
    }
    return QFile::exists(path);
}

void ExportScorePdf(const std::string& big5Text, std::int64_t startTime, const QString& reportDir,
                    QWidget* owner)
{
    QString preset = TextReportName(reportDir, startTime, platform::currentClock().tickCount());
    preset.replace(preset.size() - 4, 4, QStringLiteral(".pdf"));
    const std::optional<QString> path = ChooseSaveFile(
        owner, {preset, QStringLiteral("PDF 文件 (*.pdf *.PDF);;所有檔案 (*)"), QStringLiteral("pdf")});
    if (!path) {
        return;
    }
    if (!RemoveExistingFile(*path) || !WriteScorePdf(*path, big5Text, startTime)) {
        showFailure(SaveFailedText(), owner);
    }
}
