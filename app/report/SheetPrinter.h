#pragma once
// Printing the score sheet and its transcript, and the same pages as a PDF file. The page
// layout is in report/SheetPages.h; a printout has at most 20 pages.
//
// Printing goes through the print module (libvellora-print.so), loaded on the first print
// command, so that print support is not loaded when the program starts; the PDF file is
// written by the program itself. The functions taking a QPrinter are the print module's
// own: only the module and programs linked with it (tests) call them.

#include "report/SheetPages.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QPrinter;
class QWidget;

// Puts `big5Text` on the pages of `printer` (at most `maxPages`), headed with the start
// time of the run. `lineHeight` 0 takes the line height of the print face; tests may fix
// it. A page that cannot be started aborts the job. (Print module.)
PrintOutcome PaintScoreText(QPrinter& printer, const std::string& big5Text, std::int64_t startTime,
                            int maxPages, int lineHeight = 0);

// The line height of the print face on `printer`, in 0.01 inch. (Print module.)
int PrintLineHeight(QPrinter& printer);

// The printer chooser: sets up `printer` and says whether to print. The installed one
// shows the print dialog, or answers NoPrinter when no printer is installed; tests
// install their own (for example one that prints into a PDF file). (Print module.)
enum class PrinterChoice
{
    Chosen,
    Cancelled,
    NoPrinter,
};
using PrinterChooser = std::function<PrinterChoice(QPrinter& printer, QWidget* owner)>;
// Installs `chooser` (an empty one means the print dialog again) and returns the previous one.
PrinterChooser SetPrinterChooser(PrinterChooser chooser);

// The print module's file and its one entry, `PrintSheetFunction`: asks for a printer
// through the installed chooser and prints at most `maxPages` pages; says nothing itself.
inline constexpr char kPrintModuleFile[] = "libvellora-print.so";
inline constexpr char kPrintSheetEntry[] = "vellora_print_sheet_v1";
using PrintSheetFunction
    = PrintOutcome (*)(const std::string& big5Text, std::int64_t startTime, int maxPages, QWidget* owner);

// The print command of the report and the sheet window: asks for a printer, prints at
// most 20 pages and tells the examinee, in a box owned by `owner`, what went wrong,
// including a print module that cannot be loaded.
PrintOutcome PrintScoreText(const std::string& big5Text, std::int64_t startTime, QWidget* owner);

// Writes the pages of `big5Text` into the PDF file `path`, with every page (no 20-page
// limit) and the print face embedded. False, with the file removed, when it cannot be written.
bool WriteScorePdf(const QString& path, const std::string& big5Text, std::int64_t startTime);

// The 另存 PDF command: asks for a file (a name like the text report's in `reportDir`,
// ending in ".pdf"), writes the pages there and tells the examinee when it cannot.
void ExportScorePdf(const std::string& big5Text, std::int64_t startTime, const QString& reportDir,
                    QWidget* owner);
