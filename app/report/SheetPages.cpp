#include "report/SheetPages.h"

#include "platform/Cp950.h"
#include "platform/ui/ChineseFont.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kFaceHeight = 16; // character height of the print face, 0.01 inch
constexpr int kHeadingX = 400;
constexpr int kHeadingTop = 20;
constexpr int kLineX = 30;
constexpr int kLinesTop = 30;
constexpr int kLastLineTop = 999;
constexpr int kFooterTop = 1040;

QFont printFace(int resolution)
{
    // The dialogs' Ming face, hinted as the platform hints it whatever the application
    // font's hinting.
    return platform::mingFont(qRound(kFaceHeight * resolution / 100.0));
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

QString PrintHeading(std::int64_t startTime)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(startTime);
    return QStringLiteral("成　績　單（%1）").arg(local.toString(QStringLiteral("MMdd-HHmm")));
}

int SheetLineHeight(QPagedPaintDevice& device, int resolution)
{
    const QFontMetricsF metrics(printFace(resolution), &device);
    return static_cast<int>(std::lround((metrics.height() + metrics.leading()) * 100.0 / resolution));
}

PrintOutcome PaintSheetPages(QPagedPaintDevice& device, int resolution, const std::string& big5Text,
                             std::int64_t startTime, int maxPages, int lineHeight)
{
    if (lineHeight <= 0) {
        lineHeight = SheetLineHeight(device, resolution);
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        return PrintOutcome::StartFailed;
    }
    const double unit = resolution / 100.0; // device pixels per 0.01 inch
    painter.setFont(printFace(resolution));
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
        if (p > 0 && !device.newPage()) {
            painter.end();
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
