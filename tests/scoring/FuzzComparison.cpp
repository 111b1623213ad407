// libFuzzer target: any bytes as an exam text and a typed text. The comparison and the
// normalisers must not crash or read out of bounds, must give results in range, and
// must agree with the plain rendering of the rule.
#include "ReferenceComparison.h"
#include "scoring/Comparison.h"
#include "scoring/Normaliser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where the exam text ends and the typed text begins.
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.size() * data[0] / 255;
    const std::string exam = rest.substr(0, split);
    const std::string typed = rest.substr(split);

    const scoring::ScoreResult fast = scoring::compareTexts(exam, typed);
    if (fast.score < 0 || fast.wrongCount < 0 || fast.loseCount < 0 || fast.overCount < 0
        || fast.unTypeWords < 0 || fast.unTypePos < 0
        || static_cast<std::size_t>(fast.unTypePos) > exam.size() || fast.revisedAnswer.empty())
        std::abort();

    const scoring::ScoreResult plain = reference::compareTexts(exam, typed);
    if (fast.score != plain.score || fast.wrongCount != plain.wrongCount || fast.loseCount != plain.loseCount
        || fast.overCount != plain.overCount || fast.unTypeWords != plain.unTypeWords
        || fast.unTypePos != plain.unTypePos || fast.revisedAnswer != plain.revisedAnswer)
        std::abort();

    if (scoring::normaliseForComparison(rest) != reference::normaliseForComparison(rest)
        || scoring::countWords(rest) != reference::countWords(rest))
        std::abort();
    return 0;
}
