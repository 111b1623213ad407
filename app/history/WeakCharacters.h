#pragma once
// The characters an examinee most often typed wrong or missed, read from the transcripts
// of past runs: each scoring block's text read is lined up with its marks, where every
// typed or marked unit but an extra ("＃") stands for one unit of the text read. Pure logic
// on Big5 bytes.

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct WeakCharacter
{
    std::string Character; // Big5
    int Wrong = 0; // typed as another character ("╳")
    int Missing = 0; // not typed ("□")
    // The stretches of the text read it stood in (the character with one neighbour on each
    // side, Big5), with how often, most frequent first.
    std::vector<std::pair<std::string, int>> Words;

    int Total() const { return Wrong + Missing; }
};

class WeakCharacterCounter
{
public:
    // Adds every scoring block of one transcript (ScoreTally::Detail).
    void AddTranscript(std::string_view detail);
    // The characters missed or mistyped at least once, most often first (ties in code order).
    std::vector<WeakCharacter> Ranked(std::size_t maxCount = 0) const;

private:
    void AddBlock(std::string_view exam, std::string_view marks);

    struct Tally
    {
        int wrong = 0;
        int missing = 0;
        std::map<std::string, int> words;
    };
    std::map<std::string, Tally> m_tallies;
};

// The texts of the labelled lines of a transcript block, its continuation lines joined on:
// "測驗句：" and "標　記：" as pairs, in the order they appear. Exposed for tests.
std::vector<std::pair<std::string, std::string>> TranscriptExamAndMarks(std::string_view detail);
