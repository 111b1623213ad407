#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

std::vector<PdfPage> ReadPdfPages(const QString& path)
{
    const QString xhtml
        = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression pagePattern(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordPattern(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (const QString& chunk : xhtml.split(QStringLiteral("</page>"))) {
        const QRegularExpressionMatch page = pagePattern.match(chunk);
        if (!page.hasMatch()) {
            continue;
        }
        PdfPage& out = pages.emplace_back();
        out.width = page.captured(1).toDouble();
        out.height = page.captured(2).toDouble();
        auto words = wordPattern.globalMatch(chunk);
        while (words.hasNext()) {
            const QRegularExpressionMatch word = words.next();
            out.words.push_back({word.captured(5), word.captured(1).toDouble(), word.captured(2).toDouble(),
                                 word.captured(3).toDouble(), word.captured(4).toDouble()});
        }
    }
    return pages;
}

QString ReadPdfText(const QString& path)
{
    return run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

QString ReadPdfFonts(const QString& path)
{
    return run(QStringLiteral("pdffonts"), {path});
}
