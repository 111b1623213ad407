// The print module, libvellora-print.so: the printer, the print dialog and painting on a
// printer. The program loads it on the first print command (report/SheetPrinter.h).
#include "report/SheetPrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <type_traits>
#include <utility>

namespace {

PrinterChooser& installedChooser()
{
    static PrinterChooser chooser;
    return chooser;
}

PrinterChoice printDialogChooser(QPrinter& printer, QWidget* owner, int maxPages)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        return PrinterChoice::NoPrinter;
    }
    QPrintDialog dialog(&printer, owner);
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, maxPages);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted ? PrinterChoice::Chosen : PrinterChoice::Cancelled;
}

} // namespace

int PrintLineHeight(QPrinter& printer)
{
    return SheetLineHeight(printer, printer.resolution());
}

PrintOutcome PaintScoreText(QPrinter& printer, const std::string& big5Text, std::int64_t startTime,
                            int maxPages, int lineHeight)
{
    printer.setDocName(QStringLiteral("CDC::StartDoc() Code Fragment"));
    const PrintOutcome outcome
        = PaintSheetPages(printer, printer.resolution(), big5Text, startTime, maxPages, lineHeight);
    if (outcome == PrintOutcome::PageFailed) {
        printer.abort();
    }
    return outcome;
}

PrinterChooser SetPrinterChooser(PrinterChooser chooser)
{
    return std::exchange(installedChooser(), std::move(chooser));
}

extern "C" Q_DECL_EXPORT PrintOutcome vellora_print_sheet_v1(const std::string& big5Text,
                                                             std::int64_t startTime, int maxPages,
                                                             QWidget* owner)
{
    QPrinter printer(QPrinter::HighResolution);
    const PrinterChooser& chooser = installedChooser();
    const PrinterChoice choice
        = chooser ? chooser(printer, owner) : printDialogChooser(printer, owner, maxPages);
    if (choice == PrinterChoice::Cancelled) {
        return PrintOutcome::Cancelled;
    }
    if (choice == PrinterChoice::NoPrinter) {
        return PrintOutcome::NoPrinter;
    }
    return PaintScoreText(printer, big5Text, startTime, maxPages);
}

// The entry's type is the one the program calls it through.
static_assert(std::is_same_v<decltype(&vellora_print_sheet_v1), PrintSheetFunction>);
