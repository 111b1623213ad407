#include "tools/spktab-build/ToneCheck.h"

#include "tools/spktab-build/PitchTrack.h"
#include "tools/spktab-build/VoiceSyllables.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace spktab {

namespace {

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

double ToneContour::lowest() const
{
    return *std::min_element(std::begin(fifths), std::end(fifths));
}

double ToneContour::highest() const
{
    return *std::max_element(std::begin(fifths), std::end(fifths));
}

double ToneContour::body() const
{
    return (fifths[1] + fifths[2] + fifths[3]) / 3.0;
}

std::optional<ToneContour> toneContour(const std::vector<double>& trackHz, double voiceMedian)
{
    if (voiceMedian <= 0)
        return std::nullopt;
    const auto stretch = voicedStretch(trackHz);
    if (!stretch)
        return std::nullopt;
    std::vector<double> voiced;
    for (std::size_t f = stretch->first; f <= stretch->second; ++f)
        if (trackHz[f] > 0)
            voiced.push_back(12.0 * std::log2(trackHz[f] / voiceMedian));
    if (voiced.size() < 10)
        return std::nullopt;
    ToneContour contour;
    for (std::size_t part = 0; part < 5; ++part) {
        const std::size_t from = voiced.size() * part / 5;
        const std::size_t to = voiced.size() * (part + 1) / 5;
        contour.fifths[part] = medianOf({voiced.begin() + long(from), voiced.begin() + long(to)});
    }
    return contour;
}

double voiceMedianHz(const std::vector<std::vector<double>>& tracks)
{
    std::vector<double> voiced;
    for (const auto& track : tracks)
        for (double hz : track)
            if (hz > 0)
                voiced.push_back(hz);
    return medianOf(std::move(voiced));
}

std::string toneFault(int tone, const ToneContour& c, double margin)
{
    switch (tone) {
        case 0:
            if (c.body() < margin)
                return "low";
            if (std::abs(c.end() - c.start()) > 2.5 - margin)
                return "not level";
            return {};
        case 1: {
            const double low = std::min({c.fifths[0], c.fifths[1], c.fifths[2]});
            if (c.end() - low < 3.0 + margin)
                return "rises too little";
            return {};
        }
        case 2:
            if (c.lowest() > -2.0 - margin)
                return "not low";
            return {};
        case 3:
            if (c.start() < 1.0 + margin)
                return "starts low";
            if (c.start() - c.end() < 2.5 + margin)
                return "falls too little";
            return {};
        default:
            return {};
    }
}

bool toneMatches(int tone, const ToneContour& contour, double margin)
{
    return toneFault(tone, contour, margin).empty();
}

ToneTally tallyTones(const std::vector<std::uint16_t>& codes, const std::vector<std::vector<double>>& tracks)
{
    ToneTally tally;
    const double median = voiceMedianHz(tracks);
    for (std::size_t i = 0; i < codes.size() && i < tracks.size(); ++i) {
        const int tone = codes[i] & 7;
        if (tone > 3)
            continue;
        ++tally.total[tone];
        const auto contour = toneContour(tracks[i], median);
        const std::string fault = contour ? toneFault(tone, *contour) : "unmeasured";
        if (fault.empty()) {
            ++tally.matching[tone];
            continue;
        }
        char line[160];
        if (contour)
            std::snprintf(line, sizeof line, "%s %s: %+.1f %+.1f %+.1f %+.1f %+.1f st",
                          zhuyinOf(codes[i]).c_str(), fault.c_str(), contour->fifths[0], contour->fifths[1],
                          contour->fifths[2], contour->fifths[3], contour->fifths[4]);
        else
            std::snprintf(line, sizeof line, "%s unmeasured", zhuyinOf(codes[i]).c_str());
        tally.faults.emplace_back(line);
    }
    return tally;
}

std::optional<std::vector<std::vector<double>>> praatPitchTracks(const std::vector<std::string>& wavFiles,
                                                                 const std::string& praat)
{
    QTemporaryDir work;
    if (!work.isValid())
        return std::nullopt;
    const std::string list = work.filePath(QStringLiteral("files.txt")).toStdString();
    const std::string script = work.filePath(QStringLiteral("pitch.praat")).toStdString();
    {
        std::ofstream out(list);
        for (const std::string& file : wavFiles)
            out << file << '\n';
        std::ofstream code(script);
        code << "form Pitch\n  sentence listFile\nendform\n"
                "strings = Read Strings from raw text file: listFile$\n"
                "n = Get number of strings\n"
                "for i to n\n"
                "  selectObject: strings\n"
                "  file$ = Get string: i\n"
                "  sound = Read from file: file$\n"
                "  pitch = To Pitch: 0.01, 60, 500\n"
                "  frames = Get number of frames\n"
                "  line$ = \"\"\n"
                "  for f to frames\n"
                "    hz = Get value in frame: f, \"Hertz\"\n"
                "    if hz = undefined\n"
                "      hz = 0\n"
                "    endif\n"
                "    line$ = line$ + \" \" + fixed$(hz, 2)\n"
                "  endfor\n"
                "  appendFileLine: listFile$ + \".out\", line$\n"
                "  removeObject: sound, pitch\n"
                "endfor\n";
    }
    QProcess process;
    process.start(QString::fromStdString(praat),
                  {QStringLiteral("--run"), QString::fromStdString(script), QString::fromStdString(list)});
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    std::ifstream in(list + ".out");
    std::vector<std::vector<double>> tracks;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::vector<double> track;
        for (double hz; values >> hz;)
            track.push_back(hz);
        tracks.push_back(std::move(track));
    }
    if (tracks.size() != wavFiles.size())
        return std::nullopt;
    return tracks;
}

} // namespace spktab
