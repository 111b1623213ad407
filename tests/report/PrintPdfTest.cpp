// Printing and PDF export, read back from the PDF pages: where the heading, the lines and
// the page numbers land, how many pages there are, and the messages of failed jobs.
#include "PdfText.h"
#include "platform/Cp950.h"
#include "platform/ui/MessageBox.h"
#include "report/SheetPrinter.h"
#include "report/TextReport.h"

#include <QDateTime>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

// Readable failure messages for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// PrintTo sits inside Qt's namespace so that googletest finds it by argument-dependent lookup
// whenever a QString value has to be printed in a failure message.
QT_END_NAMESPACE

namespace {

// A fixed local start time. Its two-digit month, day, hour and minute become the bracketed part of
// the printed heading, and the start of the preset PDF name checked below.
const std::int64_t kStart = QDateTime(QDate(2024, 5, 12), QTime(14, 30)).toSecsSinceEpoch();

// Builds CRLF-ended lines "L1", "L2", and so on; for example, 3 gives "L1\r\nL2\r\nL3\r\n". Each
// line is a single word that starts with L, so linesOf can pick it out of a page.
std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "L" + std::to_string(i) + "\r\n";
    }
    return text;
}

// The numbered lines of a page, in order of their position.
std::vector<PdfWord> linesOf(const PdfPage& page)
{
    // Only words that begin with 'L' are kept. The heading and the footer never begin with that
    // letter, so what is left is the body lines.
    std::vector<PdfWord> lines;
    for (const PdfWord& word : page.words) {
        if (word.text.startsWith(QLatin1Char('L'))) {
            lines.push_back(word);
        }
    }
    // Sorting by the top edge gives top-to-bottom order, whatever order the text tool listed the
    // words in. The lines have distinct tops, so an unstable sort is enough.
    std::sort(lines.begin(), lines.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMin < b.yMin; });
    return lines;
}

// The words on the lowest or the highest text row of a page, joined.
QString rowText(const PdfPage& page, bool lowest, double* top = nullptr, double* centre = nullptr)
{
    // The sentinels are replaced by the first word's top. On a page with no words y keeps its
    // sentinel, no word matches, and the result is empty.
    double y = lowest ? -1 : 1e9;
    for (const PdfWord& word : page.words) {
        y = lowest ? std::max(y, word.yMin) : std::min(y, word.yMin);
    }
    QString text;
    double left = 1e9, right = -1;
    for (const PdfWord& word : page.words) {
        // Words whose tops lie within 1 point of the chosen row count as that row. They are joined
        // with no separator, so a heading that the reader split into several words compares as a
        // single string.
        if (std::abs(word.yMin - y) < 1) {
            text += word.text;
            left = std::min(left, word.xMin);
            right = std::max(right, word.xMax);
        }
    }
    // left and right span the whole row, so the reported centre is the midpoint of the joined text
    // rather than of a single word.
    if (top) {
        *top = y;
    }
    if (centre) {
        *centre = (left + right) / 2;
    }
    return text;
}

// Pins the page geometry of a printout with line height `lineHeight` on `pages`.
void expectPageGeometry(const std::vector<PdfPage>& pages, int lineHeight,
                        const std::vector<int>& linesPerPage)
{
    // There must be exactly one count per page, so an extra or a missing page fails here before
    // any indexing.
    ASSERT_EQ(pages.size(), linesPerPage.size());
    const std::vector<PdfWord> first = linesOf(pages[0]);
    ASSERT_FALSE(first.empty());
    // The first line of page 1 fixes the vertical and horizontal reference for every page. Each
    // later page must therefore start its body at the same height and margin.
    const double firstTop = first[0].yMin;
    const double lineLeft = first[0].xMin;
    // number keeps running across pages, so in the 57/3 split page 2 must begin with L58.
    int number = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const std::vector<PdfWord> lines = linesOf(pages[p]);
        ASSERT_EQ(static_cast<int>(lines.size()), linesPerPage[p]);
        for (std::size_t k = 0; k < lines.size(); ++k, ++number) {
            EXPECT_EQ(lines[k].text, QStringLiteral("L%1").arg(number));
            // Line k sits k line heights below the first, converted with kPointsPerUnit. With
            // height 17, the third line (k = 2) is 2 × 17 × 0.72 = 24.48 pt down.
            EXPECT_NEAR(lines[k].yMin - firstTop, static_cast<double>(k) * lineHeight * kPointsPerUnit, 0.05);
            EXPECT_NEAR(lines[k].xMin, lineLeft, 0.05);
        }
        double headingTop = 0, headingCentre = 0, footerTop = 0, footerCentre = 0;
        // The reader splits words at the ideographic spaces of the heading.
        EXPECT_EQ(rowText(pages[p], false, &headingTop, &headingCentre),
                  QStringLiteral("成績單（0512-1430）"));
        EXPECT_EQ(rowText(pages[p], true, &footerTop, &footerCentre), QStringLiteral("第%1頁").arg(p + 1));
        // Heading top at 20, line 1 at 30 + h, footer at 1040; both centred on x 400, lines at x 30.
        EXPECT_NEAR(headingTop - firstTop, (20 - 30 - lineHeight) * kPointsPerUnit, 0.3);
        EXPECT_NEAR(footerTop - firstTop, (1040 - 30 - lineHeight) * kPointsPerUnit, 0.3);
        // The centre lies 370 units, or 266.4 pt, right of the line margin. The wider tolerance
        // allows for glyph widths in the joined row.
        EXPECT_NEAR(headingCentre - lineLeft, (400 - 30) * kPointsPerUnit, 1.5);
        EXPECT_NEAR(footerCentre, headingCentre, 1.0);
    }
}

// Every job that goes through the printer chooser lands in a PDF in a temporary folder. The
// chooser counts how often it is asked and answers with m_choice. TearDown puts back the chooser
// that was there before.
class PrintToPdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        // The lambda reads m_pdf and m_choice through this at each call. A test that changes them
        // before printing therefore redirects or refuses the next job.
        m_previous = SetPrinterChooser([this](QPrinter& printer, QWidget*) {
            ++m_asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_pdf);
            return m_choice;
        });
    }
    void TearDown() override { SetPrinterChooser(m_previous); }

    QTemporaryDir m_dir;
    QString m_pdf;
    PrinterChoice m_choice = PrinterChoice::Chosen;
    int m_asked = 0;
    PrinterChooser m_previous;
    // The tests read the message boxes that were shown through shown() and empty the record with
    // clear().
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(PrintToPdf, SixtyLinesAtLineHeight17GiveFiftySevenAndThree)
{
    // This test calls PaintScoreText with its own printer, so the chooser is never consulted. The
    // 17 passed in is the line height the geometry check is given.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_pdf);
    ASSERT_EQ(PaintScoreText(printer, numberedLines(60), kStart, 20, 17), PrintOutcome::Printed);
    expectPageGeometry(ReadPdfPages(m_pdf), 17, {57, 3});
}

TEST_F(PrintToPdf, PrintCommandUsesTheFaceLineHeightAndStopsAtTwentyPages)
{
    // The print command goes through the chooser once and shows no message box, even though 2000
    // lines are far more than the pages allowed.
    ASSERT_EQ(PrintScoreText(numberedLines(2000), kStart, nullptr), PrintOutcome::Printed);
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_boxes.shown().empty());
    QPrinter printer(QPrinter::HighResolution);
    // A fresh high-resolution printer gives the same line height the print command used.
    // PaginateText with that height then tells how many lines a full page holds.
    const int lineHeight = PrintLineHeight(printer);
    EXPECT_GE(lineHeight, 16); // never less than the face itself
    const int perPage = static_cast<int>(PaginateText(numberedLines(2000), lineHeight, 1).front().size());
    // Twenty full pages of the same count prove that printing stops at the page limit rather than
    // at the end of the text.
    expectPageGeometry(ReadPdfPages(m_pdf), lineHeight, std::vector<int>(20, perPage));
}

TEST_F(PrintToPdf, FailedJobsTellWhy)
{
    const struct
    {
        PrinterChoice choice;
        QString target;
        PrintOutcome outcome;
        QString message;
    } cases[] = {
        {PrinterChoice::Cancelled, m_pdf, PrintOutcome::Cancelled, {}},
        {PrinterChoice::NoPrinter, m_pdf, PrintOutcome::NoPrinter,
         QStringLiteral("找不到印表機，\n請確定您的印表機安裝正確。")},
        {PrinterChoice::Chosen, m_dir.filePath(QStringLiteral("no/such/folder/out.pdf")),
         PrintOutcome::StartFailed, QStringLiteral("印表機初始化失敗！！")},
    };
    for (const auto& c : cases) {
        // The trace names the expected message, so a failure shows which case broke. The cancelled
        // case traces an empty string.
        SCOPED_TRACE(c.message.toStdString());
        // The record is cleared for each case, so the count of boxes belongs to that case alone.
        m_boxes.clear();
        m_choice = c.choice;
        // Changing m_pdf makes the chooser point the printer into a folder that does not exist,
        // which is how the start failure case is produced.
        m_pdf = c.target;
        EXPECT_EQ(PrintScoreText("x", kStart, nullptr), c.outcome);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_boxes.shown().empty());
        } else {
            ASSERT_EQ(m_boxes.shown().size(), 1u);
            EXPECT_EQ(m_boxes.shown()[0].text, c.message);
            EXPECT_EQ(m_boxes.shown()[0].caption, QStringLiteral("Vellora"));
        }
        // Whatever the outcome, no file may be left at the target path.
        EXPECT_FALSE(QFile::exists(c.target));
    }
}

TEST(ScorePdf, EveryPageWithTheChineseFaceEmbeddedAndSearchable)
{
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    std::optional<SaveFileRequest> asked;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    // The chooser records the request so that its preset name and suffix can be checked
    // afterwards. It always answers with the same path.
    const SaveFileChooser previous = SetSaveFileChooser([&](QWidget*, const SaveFileRequest& request) {
        asked = request;
        return std::optional<QString>(path);
    });
    // 1300 lines: more than the 20 printed pages.
    const std::string text
        = platform::utf8ToCp950("正確字數　：7\r\n測驗題目　：法院\r\n") + numberedLines(1300);
    ExportScorePdf(text, kStart, dir.path(), nullptr);
    SetSaveFileChooser(previous);

    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->presetPath.startsWith(dir.path() + QStringLiteral("/0512")));
    EXPECT_TRUE(asked->presetPath.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(asked->defaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(boxes.shown().empty());
    const std::vector<PdfPage> pages = ReadPdfPages(path);
    // The text holds 2 header lines plus 1300 numbered lines. Twenty-three pages show that PDF
    // export does not apply the 20-page limit of printing.
    EXPECT_EQ(pages.size(), 23u);
    const QString searchable = ReadPdfText(path);
    EXPECT_TRUE(searchable.contains(QStringLiteral("正確字數")));
    EXPECT_TRUE(searchable.contains(QStringLiteral("法院")));
    EXPECT_TRUE(searchable.contains(QStringLiteral("L1300")));
    // Every font of the file is embedded.
    const QStringList fonts = ReadPdfFonts(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        EXPECT_TRUE(font.contains(QStringLiteral(" yes "))) << font.toStdString();
    }
}

TEST(ScorePdf, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    platform::ScriptedMessageBoxes boxes;
    // The chosen file lies inside a folder that does not exist, so writing it must fail.
    const QString path = dir.filePath(QStringLiteral("missing/sheet.pdf"));
    const SaveFileChooser previous
        = SetSaveFileChooser([&](QWidget*, const SaveFileRequest&) { return std::optional<QString>(path); });
    ExportScorePdf("x", kStart, dir.path(), nullptr);
    SetSaveFileChooser(previous);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Exactly one box carries the save-failure text, and no partial file may remain.
    EXPECT_EQ(boxes.shown()[0].text, SaveFailedText());
    EXPECT_FALSE(QFile::exists(path));
}
