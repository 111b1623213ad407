#include "platform/Random.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<RandomSource*> current {nullptr};

RandomSource& source()
{
    // One generator per thread, as the C runtime keeps one per thread: threads drawing at
    // the same time neither race on the state nor take each other's numbers.
    thread_local LinearCongruentialSource builtIn;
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
