#pragma once
// Printing the score sheet and its transcript, and the same pages as a PDF file.
//
// Page geometry, in units of 0.01 inch from the top left of the printable area: the
// heading centred at x 400, top 20; line k (from 1) at x 30, top 30 + k * h, where h is
// the line height of the print face (16 units high); lines go on while the next one
// would still start at 999 or above; the page number "第 n 頁" centred at x 400, top
// 1040. Lines are not wrapped; a printout has at most 20 pages.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPrinter;
class QWidget;

// The lines of each page for a text (CR LF line ends) and a line height in 0.01 inch.
std::vector<std::vector<std::string_view>> PaginateText(std::string_view text, int lineHeight, int maxPages);

// How a print job ended.
enum class PrintOutcome
{
    Printed,
    Cancelled, // the print dialog was cancelled: nothing is said
    NoPrinter, // "找不到印表機，\n請確定您的印表機安裝正確。"
    StartFailed, // "印表機初始化失敗！！"
    PageFailed, // "無法開啟列印頁。"
};

// Puts `big5Text` on the pages of `printer` (at most `maxPages`), headed with the start
// time of the run. `lineHeight` 0 takes the line height of the print face; tests may fix it.
PrintOutcome PaintScoreText(QPrinter& printer, const std::string& big5Text, std::int64_t startTime,
                            int maxPages, int lineHeight = 0);

// The line height of the print face on `printer`, in 0.01 inch.
int PrintLineHeight(QPrinter& printer);

// The printer chooser: sets up `printer` and says whether to print. The installed one
// shows the print dialog, or answers NoPrinter when no printer is installed; tests
// install their own (for example one that prints into a PDF file).
enum class PrinterChoice
{
    Chosen,
    Cancelled,
    NoPrinter,
};
using PrinterChooser = std::function<PrinterChoice(QPrinter& printer, QWidget* owner)>;
// Installs `chooser` (an empty one means the print dialog again) and returns the previous one.
PrinterChooser SetPrinterChooser(PrinterChooser chooser);

// The print command of the report and the sheet window: asks for a printer, prints at
// most 20 pages and tells the examinee, in a box owned by `owner`, what went wrong.
PrintOutcome PrintScoreText(const std::string& big5Text, std::int64_t startTime, QWidget* owner);

// Writes the pages of `big5Text` into the PDF file `path`, with every page (no 20-page
// limit) and the print face embedded. False, with the file removed, when it cannot be written.
bool WriteScorePdf(const QString& path, const std::string& big5Text, std::int64_t startTime);

// The 另存 PDF command: asks for a file (a name like the text report's in `reportDir`,
// ending in ".pdf"), writes the pages there and tells the examinee when it cannot.
void ExportScorePdf(const std::string& big5Text, std::int64_t startTime, const QString& reportDir,
                    QWidget* owner);
