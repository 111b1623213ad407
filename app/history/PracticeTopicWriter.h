#pragma once
// A practice topic made of the sentences of the shipped topics that hold the examinee's
// weak characters most often: Big5, one sentence a line, CR LF line ends, like every topic.

#include "history/WeakCharacters.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The sentences of `sourceTexts` (Big5 topics) richest in `weak` (each occurrence weighted
// by how often the character was missed or mistyped), richest first, each once, until the
// text holds `targetBytes`. Empty when no sentence holds any of them.
std::string BuildPracticeTopic(const std::vector<std::string>& sourceTexts,
                               const std::vector<WeakCharacter>& weak, std::size_t targetBytes);

struct PracticeTopicResult
{
    bool ok = false;
    QString path; // the file written, when ok
    QString error; // why nothing was written, when not ok
};

// Builds the topic from the "*.txt" files of `topicFolder` and writes it there as
// "weak-characters-YYYYMMDD-HHMMSS.txt" (local time of `now`, seconds). Topics written
// this way earlier are not used as sources.
PracticeTopicResult WritePracticeTopic(const QString& topicFolder, const std::vector<WeakCharacter>& weak,
                                       std::int64_t now);
