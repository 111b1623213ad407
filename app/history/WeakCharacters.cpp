#include "history/WeakCharacters.h"

#include "platform/Cp950.h"
#include "scoring/Big5Units.h"
#include "scoring/Normaliser.h"

#include <algorithm>

namespace {

struct Labels
{
    std::string exam = platform::utf8ToCp950("測驗句：");
    std::string typed = platform::utf8ToCp950("輸入句：");
    std::string marks = platform::utf8ToCp950("標　記：");
    std::string indent = platform::utf8ToCp950("　");
    std::string wrong = platform::utf8ToCp950("╳");
    std::string missing = platform::utf8ToCp950("□");
    std::string extra = platform::utf8ToCp950("＃");
    std::string empty = platform::utf8ToCp950("※");
};

const Labels& labels()
{
    static const Labels instance;
    return instance;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = text.find('\n', pos);
        std::string_view line
            = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    return lines;
}

// The units of a normalised text (the comparison's cutting: a Big5 character, or a run of
// single bytes up to a space).
std::vector<std::string_view> units(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = scoring::big5::unitEnd(text, pos);
        const std::string_view unit = text.substr(pos, end - pos);
        if (unit != " ") {
            result.push_back(unit);
        }
        pos = scoring::big5::skipSeparator(text, end);
    }
    return result;
}

} // namespace

std::vector<std::pair<std::string, std::string>> TranscriptExamAndMarks(std::string_view detail)
{
    const Labels& l = labels();
    std::vector<std::pair<std::string, std::string>> blocks;
    std::string* open = nullptr; // the labelled text that continuation lines extend
    std::string exam;
    bool haveExam = false;
    for (std::string_view line : splitLines(detail)) {
        if (line.starts_with(l.exam)) {
            exam.assign(line.substr(l.exam.size()));
            haveExam = true;
            open = &exam;
        } else if (line.starts_with(l.typed)) {
            open = nullptr;
        } else if (line.starts_with(l.marks) && haveExam) {
            blocks.emplace_back(std::move(exam), std::string(line.substr(l.marks.size())));
            exam.clear();
            haveExam = false;
            open = &blocks.back().second;
        } else if (open && line.starts_with(l.indent)) {
            // A wrapped line: its indent of full-width spaces lines it up under the label.
            while (line.starts_with(l.indent)) {
                line.remove_prefix(l.indent.size());
            }
            open->append(line);
        } else {
            open = nullptr;
        }
    }
    return blocks;
}

void WeakCharacterCounter::AddTranscript(std::string_view detail)
{
    for (const auto& [exam, marks] : TranscriptExamAndMarks(detail)) {
        AddBlock(exam, marks);
    }
}

void WeakCharacterCounter::AddBlock(std::string_view exam, std::string_view marks)
{
    const Labels& l = labels();
    const std::string normalisedExam = scoring::normaliseForComparison(exam);
    const std::vector<std::string_view> examUnits = units(normalisedExam);
    std::size_t e = 0;
    for (const std::string_view mark : units(marks)) {
        if (e >= examUnits.size()) {
            break;
        }
        if (mark == l.extra || mark == l.empty) {
            continue;
        }
        if (mark == l.wrong || mark == l.missing) {
            const std::string character(examUnits[e]);
            // Only characters are worth practising, not runs of letters or digits.
            if (character.size() == 2 && static_cast<unsigned char>(character[0]) >= 0xA4) {
                Tally& tally = m_tallies[character];
                ++(mark == l.wrong ? tally.wrong : tally.missing);
                std::string word;
                for (std::size_t n = e > 0 ? e - 1 : 0; n <= std::min(e + 1, examUnits.size() - 1); ++n) {
                    word += examUnits[n];
                }
                ++tally.words[word];
            }
        }
        ++e;
    }
}

std::vector<WeakCharacter> WeakCharacterCounter::Ranked(std::size_t maxCount) const
{
    std::vector<WeakCharacter> result;
    for (const auto& [character, tally] : m_tallies) {
        WeakCharacter weak {character, tally.wrong, tally.missing, {tally.words.begin(), tally.words.end()}};
        std::stable_sort(weak.Words.begin(), weak.Words.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        result.push_back(std::move(weak));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const WeakCharacter& a, const WeakCharacter& b) { return a.Total() > b.Total(); });
    if (maxCount > 0 && result.size() > maxCount) {
        result.resize(maxCount);
    }
    return result;
}
