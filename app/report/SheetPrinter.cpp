#include "report/SheetPrinter.h"

#include "platform/Clock.h"
#include "platform/Cp950.h"
#include "platform/ui/MessageBox.h"
#include "report/ScoreSheet.h"
#include "report/TextReport.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int kFaceHeight = 16; // character height of the print face, 0.01 inch
constexpr int kHeadingX = 400;
constexpr int kHeadingTop = 20;
constexpr int kLineX = 30;
constexpr int kLinesTop = 30;
constexpr int kLastLineTop = 999;
constexpr int kFooterTop = 1040;
constexpr int kPrintedPagesAtMost = 20;
// A PDF holds every page; this only ends a text that could never fit.
constexpr int kPdfPagesAtMost = 100000;

PrinterChooser& installedChooser()
{
    static PrinterChooser chooser;
    return chooser;
}

PrinterChoice printDialogChooser(QPrinter& printer, QWidget* owner)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        return PrinterChoice::NoPrinter;
    }
    QPrintDialog dialog(&printer, owner);
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, kPrintedPagesAtMost);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted ? PrinterChoice::Chosen : PrinterChoice::Cancelled;
}

QFont printFace(const QPrinter& printer)
{
    QFont face;
    face.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("AR PL UMing CN")});
    face.setPixelSize(qRound(kFaceHeight * printer.resolution() / 100.0));
    return face;
}

void showFailure(const QString& text, QWidget* owner)
{
    platform::messageBox(text, QStringLiteral("Vellora"), platform::MessageIcon::None,
                         platform::MessageButtons::Ok, owner);
}

} // namespace

std::vector<std::vector<std::string_view>> PaginateText(std::string_view text, int lineHeight, int maxPages)
{
    std::vector<std::vector<std::string_view>> pages;
    if (lineHeight <= 0) {
        return pages;
    }
    const bool lineFits = kLinesTop + lineHeight <= kLastLineTop;
    while (static_cast<int>(pages.size()) < maxPages) {
        std::vector<std::string_view>& page = pages.emplace_back();
        if (!lineFits) {
            break;
        }
        for (int k = 1; !text.empty(); ++k) {
            const std::size_t end = text.find("\r\n");
            if (end == std::string_view::npos) {
                page.push_back(text);
                text = {};
            } else {
                page.push_back(text.substr(0, end));
                text.remove_prefix(end + 2);
            }
            if (kLinesTop + (k + 1) * lineHeight > kLastLineTop) {
                break;
            }
        }
        if (text.empty()) {
            break;
        }
    }
    return pages;
}

int PrintLineHeight(QPrinter& printer)
{
    const QFontMetricsF metrics(printFace(printer), &printer);
    return static_cast<int>(
        std::lround((metrics.height() + metrics.leading()) * 100.0 / printer.resolution()));
}

PrintOutcome PaintScoreText(QPrinter& printer, const std::string& big5Text, std::int64_t startTime,
                            int maxPages, int lineHeight)
{
    printer.setDocName(QStringLiteral("CDC::StartDoc() Code Fragment"));
    if (lineHeight <= 0) {
        lineHeight = PrintLineHeight(printer);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return PrintOutcome::StartFailed;
    }
    const double unit = printer.resolution() / 100.0; // device pixels per 0.01 inch
    painter.setFont(printFace(printer));
    const QFontMetricsF metrics(painter.font(), painter.device());
    // Draws `text` with its top at `top` units, starting at `x` or centred on it.
    const auto draw = [&](const QString& text, int x, int top, bool centred) {
        double left = x * unit;
        if (centred) {
            left -= metrics.horizontalAdvance(text) / 2;
        }
        painter.drawText(QPointF(left, top * unit + metrics.ascent()), text);
    };

    const QString heading = PrintHeading(startTime);
    const auto pages = PaginateText(big5Text, lineHeight, maxPages);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !printer.newPage()) {
            painter.end();
            printer.abort();
            return PrintOutcome::PageFailed;
        }
        draw(heading, kHeadingX, kHeadingTop, true);
        int k = 1;
        for (const std::string_view line : pages[p]) {
            draw(platform::fromCp950(line), kLineX, kLinesTop + k * lineHeight, false);
            ++k;
        }
        draw(QStringLiteral("第 %1 頁").arg(p + 1), kHeadingX, kFooterTop, true);
    }
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::StartFailed;
}

PrinterChooser SetPrinterChooser(PrinterChooser chooser)
{
    return std::exchange(installedChooser(), std::move(chooser));
}

PrintOutcome PrintScoreText(const std::string& big5Text, std::int64_t startTime, QWidget* owner)
{
    QPrinter printer(QPrinter::HighResolution);
    const PrinterChooser& chooser = installedChooser();
    const PrinterChoice choice = chooser ? chooser(printer, owner) : printDialogChooser(printer, owner);
    if (choice == PrinterChoice::Cancelled) {
        return PrintOutcome::Cancelled;
    }
    if (choice == PrinterChoice::NoPrinter) {
        showFailure(QStringLiteral("找不到印表機，\n請確定您的印表機安裝正確。"), owner);
        return PrintOutcome::NoPrinter;
    }
    const PrintOutcome outcome = PaintScoreText(printer, big5Text, startTime, kPrintedPagesAtMost);
    if (outcome == PrintOutcome::StartFailed) {
        showFailure(QStringLiteral("印表機初始化失敗！！"), owner);
    } else if (outcome == PrintOutcome::PageFailed) {
        showFailure(QStringLiteral("無法開啟列印頁。"), owner);
    }
    return outcome;
}

bool WriteScorePdf(const QString& path, const std::string& big5Text, std::int64_t startTime)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (PaintScoreText(printer, big5Text, startTime, kPdfPagesAtMost) != PrintOutcome::Printed) {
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
