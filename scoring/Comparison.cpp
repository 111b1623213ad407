#include "scoring/Comparison.h"

#include "scoring/AnchorFinder.h"
#include "scoring/Big5Units.h"
#include "scoring/Normaliser.h"
#include "scoring/UnitInterner.h"
#include "scoring/UnitSequence.h"

#include <algorithm>
#include <array>
#include <limits>

namespace scoring {

namespace {

constexpr std::string_view kWrongMark = "\xA2\xAE"; // ╳
constexpr std::string_view kLoseMark = "\xA1\xBC"; // □
constexpr std::string_view kOverMark = "\xA1\xAD"; // ＃
constexpr std::string_view kEmptyMark = "\xA1\xB0"; // ※

constexpr std::size_t kAnchorUnits = 5;
constexpr std::size_t kOpeningAnchorMinimum = 2;
constexpr std::size_t kResyncAnchorMinimum = 3;
constexpr std::size_t kDistanceLimit = 11;

enum class Action
{
    Wrong,
    Lose,
    Over,
};

// x, y: distance from e0 to the next exam unit equal to a0, a1; u, v: distance from a0
// to the next typed unit equal to e0, e1; 0 where there is none.
Action decide(std::size_t x, std::size_t y, std::size_t u, std::size_t v)
{
    if (x == u) {
        if (x == 0 || y == v)
            return Action::Wrong;
        if (y > v)
            return v != 0 ? Action::Over : Action::Lose;
        return y != 0 ? Action::Lose : Action::Over;
    }
    if (u == 0 || (x > 0 && x < u)) { // a0 turns up again in the exam text first
        if (y > x && (y - x < kDistanceLimit || x < kDistanceLimit))
            return Action::Lose;
        if (y != 0 || v != 0 || x >= kDistanceLimit)
            return Action::Wrong;
        return Action::Lose;
    }
    // e0 turns up again in the typed text first
    if (v > u)
        return Action::Over;
    if (y != 0)
        return Action::Wrong;
    return v == 0 ? Action::Over : Action::Wrong;
}

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiAlnum(unsigned char c)
{
    return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Ideographs, "○", full-width digits and full-width letters.
bool isCountableCharacter(unsigned code)
{
    return code >= 0xA440 || code == 0xA1B3 || (code >= 0xA2AF && code <= 0xA2B8)
        || (code >= 0xA2CF && code <= 0xA343);
}

unsigned codeAt(std::string_view text, std::size_t pos)
{
    return big5::byteAt(text, pos) << 8 | (pos + 1 < text.size() ? big5::byteAt(text, pos + 1) : 0u);
}

std::int32_t clampCount(std::size_t count)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// One comparison: the typed units are consumed in order while the revised answer is
// written out behind them, so the text ahead of the answer position is always the
// normalised typed text as it was and its units can be cut once in advance.
class Comparison
{
public:
    Comparison(std::string_view exam, std::string_view typed)
        : examText_(normaliseForComparison(exam))
        , typedText_(normaliseForComparison(typed))
        , exam_(examText_, interner_)
        , typed_(typedText_, interner_)
        , finder_(examText_)
    {
        exam_.indexOccurrences(interner_.count());
        typed_.indexOccurrences(interner_.count());
        revised_.reserve(typedText_.size() + 2 * exam_.size() + 2);
    }

    ScoreResult run(std::string_view examAsGiven)
    {
        if (!examText_.empty())
            openingAnchor();
        while (e_ < exam_.size() && a_ < typed_.size())
            step();
        while (a_ < typed_.size())
            markTrailingOver();

        ScoreResult result;
        result.score = clampCount(score_);
        result.wrongCount = clampCount(wrong_);
        result.loseCount = clampCount(lose_);
        result.overCount = clampCount(over_);
        result.unTypeWords = clampCount(exam_.size() - e_);
        result.unTypePos = clampCount(result.unTypeWords == 0 ? examAsGiven.size()
                                                              : untypedPosition(examAsGiven, passed_));
        result.revisedAnswer = revised_.empty() ? std::string(kEmptyMark) : std::move(revised_);
        return result;
    }

private:
    void openingAnchor()
    {
        std::size_t units = buildAnchor();
        std::size_t found = finder_.find(anchorBytes(units), 0);
        while (found == AnchorFinder::npos && units > kOpeningAnchorMinimum)
            found = finder_.find(anchorBytes(--units), 0);
        if (found != AnchorFinder::npos && found > 0)
            skipExamTo(found, units);
    }

    void step()
    {
        if (exam_.id(e_) == typed_.id(a_)) {
            ++score_;
            ++passed_;
            ++e_;
            passTyped();
            return;
        }

        const std::size_t from = exam_.start(e_);
        std::size_t units = buildAnchor();
        std::size_t found = finder_.find(anchorBytes(units), from);
        while (found == AnchorFinder::npos && units > kResyncAnchorMinimum)
            found = finder_.find(anchorBytes(--units), from);
        if (found != AnchorFinder::npos && found > from) {
            skipExamTo(found, units);
            return;
        }

        const bool typedHasNext = a_ + 1 < typed_.size();
        const bool examHasNext = e_ + 1 < exam_.size();
        const std::size_t x = exam_.distanceToNext(e_, typed_.id(a_));
        const std::size_t y = typedHasNext ? exam_.distanceToNext(e_, typed_.id(a_ + 1)) : 0;
        const std::size_t u = typed_.distanceToNext(a_, exam_.id(e_));
        const std::size_t v = examHasNext ? typed_.distanceToNext(a_, exam_.id(e_ + 1)) : 0;
        switch (decide(x, y, u, v)) {
            case Action::Wrong:
                markWrong();
                break;
            case Action::Lose:
                for (std::size_t n = 0; n < x; ++n)
                    revised_.append(kLoseMark);
                lose_ += x;
                passed_ += x + 1;
                e_ += x + 1;
                passTyped();
                ++score_;
                break;
            case Action::Over:
                for (std::size_t n = 0; n < u; ++n)
                    markOver();
                over_ += u;
                passed_ += 1;
                e_ += 1;
                passTyped();
                ++score_;
                break;
        }
    }

    // Joins up to five typed units from the answer position; returns how many.
    std::size_t buildAnchor()
    {
        const std::size_t units = std::min(kAnchorUnits, typed_.size() - a_);
        anchor_.clear();
        for (std::size_t n = 0; n < units; ++n) {
            anchor_.append(typed_.unit(a_ + n));
            anchorEnds_[n] = anchor_.size();
        }
        return units;
    }

    std::string_view anchorBytes(std::size_t units) const
    {
        return std::string_view(anchor_).substr(0, units == 0 ? 0 : anchorEnds_[units - 1]);
    }

    // The exam units before the anchor's place are skipped, then the anchor is credited.
    void skipExamTo(std::size_t found, std::size_t anchorUnits)
    {
        while (e_ < exam_.size() && exam_.start(e_) < found) {
            revised_.append(kLoseMark);
            ++lose_;
            ++passed_;
            ++e_;
        }
        for (std::size_t n = 0; n < anchorUnits; ++n)
            passTyped();
        e_ = std::min(e_ + anchorUnits, exam_.size());
        score_ += anchorUnits;
        passed_ += anchorUnits;
    }

    // Moves the answer position past a typed unit and the space after it.
    void passTyped()
    {
        revised_.append(typed_.unit(a_));
        revised_.append(typed_.separator(a_));
        ++a_;
    }

    void markOver()
    {
        revised_.append(kOverMark);
        revised_.append(typed_.separator(a_));
        ++a_;
    }

    // A trailing extra takes the space after it even when that space ends the answer
    // (there it stands alone as a unit): a space is never counted as a typed unit.
    void markTrailingOver()
    {
        markOver();
        ++over_;
        if (a_ + 1 == typed_.size() && typed_.unit(a_) == " ") {
            revised_.append(typed_.unit(a_));
            ++a_;
        }
    }

    // The wrong unit goes with the space after it, even a space that ends the text.
    void markWrong()
    {
        revised_.append(kWrongMark);
        const std::size_t after = typed_.end(a_);
        const bool endsWithSpace = after + 1 == typedText_.size() && typedText_[after] == ' ';
        a_ += endsWithSpace ? 2 : 1;
        ++wrong_;
        ++passed_;
        ++e_;
    }

    const std::string examText_;
    const std::string typedText_;
    UnitInterner interner_;
    UnitSequence exam_;
    UnitSequence typed_;
    AnchorFinder finder_;

    std::string revised_;
    std::string anchor_;
    std::array<std::size_t, kAnchorUnits> anchorEnds_ {};
    std::size_t e_ = 0; // exam position, as a unit index
    std::size_t a_ = 0; // answer position, as an index into the typed units
    std::size_t score_ = 0;
    std::size_t wrong_ = 0;
    std::size_t lose_ = 0;
    std::size_t over_ = 0;
    std::size_t passed_ = 0;
};

} // namespace

ScoreResult compareTexts(std::string_view exam, std::string_view typed)
{
    return Comparison(exam, typed).run(exam);
}

std::int32_t countWords(std::string_view text)
{
    const std::string normalised = normaliseForCount(text);
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < normalised.size(); pos = big5::movePast(normalised, pos))
        ++count;
    return clampCount(count);
}

std::size_t untypedPosition(std::string_view exam, std::int64_t passedUnits)
{
    std::int64_t count = passedUnits;
    bool runOpen = false;
    const auto closeRun = [&] {
        if (runOpen) {
            runOpen = false;
            --count;
        }
    };

    std::size_t pos = 0;
    while (count > 0 && pos < exam.size()) {
        const unsigned char c = big5::byteAt(exam, pos);
        if (c >= big5::kUnitLead) {
            const unsigned code = codeAt(exam, pos);
            pos = std::min(pos + 2, exam.size());
            if (code == 0xA140) {
                closeRun();
            } else if (isCountableCharacter(code)) {
                closeRun();
                --count;
            }
            continue;
        }
        ++pos;
        if (isAsciiAlnum(c))
            runOpen = true;
        else if (c == '.' && pos >= 2 && pos < exam.size() && isAsciiDigit(big5::byteAt(exam, pos - 2))
                 && isAsciiDigit(big5::byteAt(exam, pos)))
            continue; // a decimal point inside a number keeps the run going
        else
            closeRun();
    }

    while (pos < exam.size()) {
        const unsigned char c = big5::byteAt(exam, pos);
        if (c >= big5::kUnitLead) {
            if (isCountableCharacter(codeAt(exam, pos)))
                break;
            pos = std::min(pos + 2, exam.size());
        } else {
            if (isAsciiAlnum(c))
                break;
            ++pos;
        }
    }
    return pos;
}

} // namespace scoring
