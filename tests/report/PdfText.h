#pragma once
// Reading printed pages back from a PDF file with poppler's command-line tools.

#include <QString>
#include <vector>

struct PdfWord
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the top left of the page
    double centreX() const { return (xMin + xMax) / 2; }
};

struct PdfPage
{
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};

// The words of every page with their boxes (pdftotext -bbox); empty when the file cannot be read.
std::vector<PdfPage> ReadPdfPages(const QString& path);
// The text of the file (pdftotext), as a reader searching it would get it.
QString ReadPdfText(const QString& path);
// The font table (pdffonts).
QString ReadPdfFonts(const QString& path);

// Points per 0.01 inch.
inline constexpr double kPointsPerUnit = 0.72;
