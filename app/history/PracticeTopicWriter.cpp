#include "history/PracticeTopicWriter.h"

#include "platform/AtomicFile.h"
#include "platform/Cp950.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>
#include <set>

namespace {

const QString kFilePrefix = QStringLiteral("weak-characters-");

// Sentence ends after which a line is cut: 。！？； (Big5).
bool endsSentence(unsigned char lead, unsigned char trail)
{
    return lead == 0xA1 && (trail == 0x43 || trail == 0x49 || trail == 0x48 || trail == 0x46);
}

std::vector<std::string> sentencesOf(const std::string& text)
{
    std::vector<std::string> sentences;
    std::string current;
    const auto finish = [&] {
        // Leading and trailing full-width spaces carry nothing to practise.
        static const std::string space = platform::utf8ToCp950("　");
        while (current.starts_with(space)) {
            current.erase(0, space.size());
        }
        while (current.ends_with(space)) {
            current.erase(current.size() - space.size());
        }
        if (!current.empty()) {
            sentences.push_back(std::move(current));
        }
        current.clear();
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '\r' || c == '\n' || c == 0) {
            finish();
            ++pos;
        } else if (c >= 0x81 && pos + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[pos + 1]);
            current.append(text, pos, 2);
            pos += 2;
            if (endsSentence(c, trail)) {
                finish();
            }
        } else {
            current += static_cast<char>(c);
            ++pos;
        }
    }
    finish();
    return sentences;
}

// Occurrences of the weak characters, weighted by their totals, counted on character
// boundaries (a trail byte may look like a lead byte).
int weight(const std::string& sentence, const std::map<std::string, int>& weights)
{
    int total = 0;
    for (std::size_t pos = 0; pos < sentence.size();) {
        if (static_cast<unsigned char>(sentence[pos]) >= 0x81 && pos + 1 < sentence.size()) {
            if (const auto it = weights.find(sentence.substr(pos, 2)); it != weights.end()) {
                total += it->second;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
    return total;
}

} // namespace

std::string BuildPracticeTopic(const std::vector<std::string>& sourceTexts,
                               const std::vector<WeakCharacter>& weak, std::size_t targetBytes)
{
    std::map<std::string, int> weights;
    for (const WeakCharacter& character : weak) {
        weights[character.Character] += character.Total();
    }
    struct Candidate
    {
        int weight;
        std::size_t order;
        std::string text;
    };
    std::vector<Candidate> candidates;
    std::set<std::string> seen;
    for (const std::string& source : sourceTexts) {
        for (std::string& sentence : sentencesOf(source)) {
            const int w = weight(sentence, weights);
            if (w > 0 && seen.insert(sentence).second) {
                candidates.push_back({w, candidates.size(), std::move(sentence)});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
    std::string topic;
    for (const Candidate& candidate : candidates) {
        if (topic.size() >= targetBytes) {
            break;
        }
        topic += candidate.text + "\r\n";
    }
    return topic;
}

PracticeTopicResult WritePracticeTopic(const QString& topicFolder, const std::vector<WeakCharacter>& weak,
                                       std::int64_t now)
{
    PracticeTopicResult result;
    if (weak.empty()) {
        result.error = QStringLiteral("練習紀錄中沒有打錯或漏打的字。");
        return result;
    }
    const QDir folder(topicFolder);
    std::vector<std::string> sources;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        if (name.startsWith(kFilePrefix)) {
            continue;
        }
        QFile file(folder.filePath(name));
        if (file.size() <= 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
            sources.push_back(file.readAll().toStdString());
        }
    }
    if (sources.empty()) {
        result.error
            = QStringLiteral("題目資料夾 %1 中沒有題目檔。").arg(QDir::toNativeSeparators(topicFolder));
        return result;
    }
    // About two thousand characters: a ten-minute practice at a brisk reading speed.
    const std::string topic = BuildPracticeTopic(sources, weak, 4000);
    if (topic.empty()) {
        result.error = QStringLiteral("題目中找不到含有這些字的句子。");
        return result;
    }
    const QString name = kFilePrefix
        + QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".txt");
    const QString path = folder.filePath(name);
    QString error;
    if (QFile::exists(path)
        || !platform::writeFileAtomically(path, QByteArray::fromStdString(topic), &error)) {
        result.error = QStringLiteral("無法寫入 %1。%2").arg(QDir::toNativeSeparators(path), error);
        return result;
    }
    result.ok = true;
    result.path = path;
    return result;
}
