#pragma once
// The pages of a printed score sheet, painted the same way on a printer and into a PDF
// file. Built into the program and into the print module (libvellora-print.so) alike; it
// needs nothing beyond Qt GUI.
//
// Page geometry, in units of 0.01 inch from the top left of the printable area: the
// heading centred at x 400, top 20; line k (from 1) at x 30, top 30 + k * h, where h is
// the line height of the print face (16 units high); lines go on while the next one
// would still start at 999 or above; the page number "第 n 頁" centred at x 400, top
// 1040. Lines are not wrapped.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QPagedPaintDevice;

// How a print job ended.
enum class PrintOutcome
{
    Printed,
    Cancelled, // the print dialog was cancelled: nothing is said
    NoPrinter, // "找不到印表機，\n請確定您的印表機安裝正確。"
    StartFailed, // "印表機初始化失敗！！"
    PageFailed, // "無法開啟列印頁。"
    ModuleMissing, // the print module cannot be loaded: the examinee is told why
};

// The lines of each page for a text (CR LF line ends) and a line height in 0.01 inch.
std::vector<std::vector<std::string_view>> PaginateText(std::string_view text, int lineHeight, int maxPages);

// The heading of every printed page: "成　績　單（0512-1430）" with the local start time.
QString PrintHeading(std::int64_t startTime);

// The line height of the print face on `device` of `resolution` dots per inch, in 0.01 inch.
int SheetLineHeight(QPagedPaintDevice& device, int resolution);

// Paints `big5Text` on the pages of `device` (at most `maxPages`), headed with the start
// time of the run. `lineHeight` 0 takes the line height of the print face. A page that
// cannot be started ends the painting (PageFailed); the caller may abort its job.
PrintOutcome PaintSheetPages(QPagedPaintDevice& device, int resolution, const std::string& big5Text,
                             std::int64_t startTime, int maxPages, int lineHeight);
