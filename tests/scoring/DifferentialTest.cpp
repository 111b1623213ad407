#include "ReferenceComparison.h"
#include "scoring/Comparison.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Pieces texts are made of: ideographs (some repeated often so anchors and look-ahead
// find many candidates), folded variants, digits, letters, punctuation, spaces, line
// ends and bytes that are not proper Big5.
const std::vector<std::string> kPieces = {
    "\xA4\xB5", "\xA4\xD1", "\xAE\xF0", "\xAB\xDC", "\xA6\x6E", "\xA7\xDA", "\xAD\xCC", "\xA4\x40",
    "\xB0\x5F", "\xA5\x68", "\xA4\xBD", "\xB6\xE9", "\xB4\xB2", "\xA8\x42", // 今天氣很好我們一起去公園散步
    "\xA5\x78", "\xBB\x4F", "\xA6\x6F", "\xA5\x4C", // 台臺她他
    "\xA4\xDC", "\xA4\x47", "\xA4\x51", "\xA9\x6E", "\xA9\x66", // 廿二十姊妹
    "\xA1\xB3", "\xA2\xAF", "\xA2\xE9", "\xA1\x41", "\xA1\x43", "\xA1\x40", // ○０ａ，。full-width space
    "0",        "3",        "5",        "a",        "Z",        ",",        ".",        "-",
    " ",        "\r\n",     "\x7F",     "\x85",     "\xA0",     "\xA4",
};

std::string randomText(std::mt19937& rng, std::size_t maxPieces, std::size_t alphabet)
{
    std::uniform_int_distribution<std::size_t> count(0, maxPieces), pick(0, alphabet - 1);
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n)
        text += kPieces[pick(rng)];
    return text;
}

// Typed text made from the exam text by a few random edits.
std::string edited(std::mt19937& rng, const std::string& exam, std::size_t alphabet, int percent)
{
    std::uniform_int_distribution<int> roll(0, 99), kind(0, 3);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet - 1);
    std::string typed;
    for (std::size_t p = 0; p < exam.size();) {
        const std::size_t len = static_cast<unsigned char>(exam[p]) >= 0xA1 && p + 1 < exam.size() ? 2 : 1;
        const std::string piece = exam.substr(p, len);
        p += len;
        if (roll(rng) >= percent) {
            typed += piece;
            continue;
        }
        switch (kind(rng)) {
            case 0:
                typed += kPieces[pick(rng)];
                break; // substitution
            case 1:
                break; // deletion
            case 2:
                typed += kPieces[pick(rng)] + piece;
                break; // insertion
            default: // transposition with the next piece
                if (p < exam.size()) {
                    const std::size_t next
                        = static_cast<unsigned char>(exam[p]) >= 0xA1 && p + 1 < exam.size() ? 2 : 1;
                    typed += exam.substr(p, next) + piece;
                    p += next;
                } else {
                    typed += piece;
                }
        }
    }
    return typed;
}

// Hex of the bytes, cut short for long texts.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes.substr(0, 120)) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return bytes.size() > 120 ? out + "..." : out;
}

::testing::AssertionResult sameResult(const std::string& exam, const std::string& typed)
{
    const scoring::ScoreResult fast = scoring::compareTexts(exam, typed);
    const scoring::ScoreResult plain = reference::compareTexts(exam, typed);
    if (fast.score == plain.score && fast.wrongCount == plain.wrongCount && fast.loseCount == plain.loseCount
        && fast.overCount == plain.overCount && fast.unTypeWords == plain.unTypeWords
        && fast.unTypePos == plain.unTypePos && fast.revisedAnswer == plain.revisedAnswer
        && scoring::countWords(typed) == reference::countWords(typed))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "exam " << hex(exam) << " typed " << hex(typed) << ": fast " << fast.score << '/'
        << fast.wrongCount << '/' << fast.loseCount << '/' << fast.overCount << '/' << fast.unTypeWords << '/'
        << fast.unTypePos << ' ' << hex(fast.revisedAnswer) << " plain " << plain.score << '/'
        << plain.wrongCount << '/' << plain.loseCount << '/' << plain.overCount << '/' << plain.unTypeWords
        << '/' << plain.unTypePos << ' ' << hex(plain.revisedAnswer);
}

TEST(ComparisonDifferential, AgreesWithPlainRenderingOnEditedTexts)
{
    std::mt19937 rng(20261212);
    for (int round = 0; round < 6000; ++round) {
        // Few distinct ideographs make repeats, and so ambiguous alignments, common.
        const std::size_t alphabet = round % 3 == 0 ? 5 : (round % 3 == 1 ? 14 : kPieces.size());
        const std::string exam = randomText(rng, 30, alphabet);
        const std::string typed = edited(rng, exam, alphabet, 5 + round % 40);
        ASSERT_TRUE(sameResult(exam, typed));
    }
}

// A tail of ASCII digits, letters, spaces and line breaks mixed with punctuation: the
// cleanup keeps or drops spaces there depending on what follows them.
std::string noisyEnd(std::mt19937& rng)
{
    static const std::vector<std::string> tails
        = {"0", "7", "a", "Q", " ", "\n", "\r\n", "\xA1\x43", "\xA1\x41", "\xA1\x48", ",", ".", "?"};
    std::uniform_int_distribution<std::size_t> count(1, 4), pick(0, tails.size() - 1);
    std::string tail;
    for (std::size_t n = count(rng); n > 0; --n)
        tail += tails[pick(rng)];
    return tail;
}

TEST(ComparisonDifferential, AgreesWithPlainRenderingWithAsciiAndPunctuationAtTheEnds)
{
    std::mt19937 rng(1213);
    std::uniform_int_distribution<int> where(0, 3);
    for (int round = 0; round < 6000; ++round) {
        const std::size_t alphabet = round % 2 == 0 ? 14 : kPieces.size();
        std::string exam = randomText(rng, 20, alphabet);
        std::string typed = edited(rng, exam, alphabet, 5 + round % 30);
        const int ends = where(rng);
        if (ends & 1)
            typed += noisyEnd(rng);
        else
            typed = noisyEnd(rng) + typed;
        if (ends & 2)
            exam += noisyEnd(rng);
        ASSERT_TRUE(sameResult(exam, typed));
    }
}

TEST(ComparisonDifferential, AgreesWithPlainRenderingOnUnrelatedTexts)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t alphabet = round % 2 == 0 ? 6 : kPieces.size();
        ASSERT_TRUE(sameResult(randomText(rng, 25, alphabet), randomText(rng, 25, alphabet)));
    }
}

TEST(ComparisonDifferential, AgreesWithPlainRenderingOnArbitraryBytes)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 24);
    for (int round = 0; round < 4000; ++round) {
        std::string exam, typed;
        for (int n = length(rng); n > 0; --n)
            exam += static_cast<char>(byte(rng));
        for (int n = length(rng); n > 0; --n)
            typed += static_cast<char>(byte(rng));
        ASSERT_TRUE(sameResult(exam, typed));
    }
}

TEST(ComparisonDifferential, AgreesWithPlainRenderingOnLongTexts)
{
    // Long enough that anchor searches go through the index rather than a scan.
    std::mt19937 rng(3);
    const std::size_t alphabets[] = {14, 23, kPieces.size()};
    for (int round = 0; round < 12; ++round) {
        const std::size_t alphabet = alphabets[round % 3];
        std::string exam;
        while (exam.size() < 9000)
            exam += randomText(rng, 3000, alphabet);
        ASSERT_TRUE(sameResult(exam, edited(rng, exam, alphabet, 3 + round)));
    }
}

} // namespace
