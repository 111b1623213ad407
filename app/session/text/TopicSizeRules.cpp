#include "TopicSizeRules.h"

#include <cstdint>

namespace session {

namespace {

// The options are not range-checked when they are set, so the bound is computed without
// overflow: a product too large for 64 bits is a bound no file reaches (or, negative, one
// every file passes).
struct Bound
{
    bool negative = false;
    bool unreachable = false;
    std::uintmax_t value = 0;
};

Bound product(std::int64_t a, std::int64_t b, std::int64_t c)
{
    Bound bound;
    std::int64_t ab = 0;
    std::int64_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) {
        bound.negative = ((a < 0) != (b < 0)) != (c < 0);
        bound.unreachable = !bound.negative;
        return bound;
    }
    bound.negative = abc < 0;
    bound.value = bound.negative ? 0 : static_cast<std::uintmax_t>(abc);
    return bound;
}

bool atLeast(std::uintmax_t fileSize, const Bound& bound)
{
    if (bound.negative)
        return true;
    return !bound.unreachable && fileSize >= bound.value;
}

bool moreThan(std::uintmax_t fileSize, const Bound& bound)
{
    if (bound.negative)
        return true;
    return !bound.unreachable && fileSize > bound.value;
}

} // namespace

bool TopicLongEnough(std::uintmax_t fileSize, int examTimeSpan, int speechLevel)
{
    return examTimeSpan == 0
        || atLeast(fileSize, product(std::int64_t {examTimeSpan} + 1, std::int64_t {speechLevel} + 5, 20));
}

bool DrawCandidate(std::uintmax_t fileSize, int examTimeSpan, int speechLevel)
{
    return examTimeSpan == 0
        || moreThan(fileSize, product(std::int64_t {speechLevel} + 2, std::int64_t {examTimeSpan} + 1, 40));
}

bool ChooserKeeps(std::uintmax_t fileSize, int examTimeSpan, int speechLevel)
{
    return examTimeSpan == 0
        || atLeast(fileSize, product(std::int64_t {speechLevel} + 5, std::int64_t {examTimeSpan} + 1, 20));
}

} // namespace session
