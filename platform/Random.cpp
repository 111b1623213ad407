#include "platform/Random.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<RandomSource*> current {nullptr};

RandomSource& source()
{
    static LinearCongruentialSource builtIn;
    RandomSource* replacement = current.load();
    return replacement ? *replacement : builtIn;
}

} // namespace

void seedRandom(unsigned int seed)
{
    source().seed(seed);
}

int nextRandom()
{
    return source().next();
}

void setRandomSource(RandomSource* replacement)
{
    current.store(replacement);
}

} // namespace platform
