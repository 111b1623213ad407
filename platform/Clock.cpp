/*
 * Supplies the clock the program reads. currentClock returns the replacement that setClock stored
 * atomically, or a static SystemClock when none is set. tickCount truncates steady_clock
 * milliseconds to 32 bits, so it wraps at 2^32.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

std::atomic<Clock*> current {nullptr};

} // namespace

QDateTime SystemClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

std::uint32_t SystemClock::tickCount() const
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

Clock& currentClock()
{
    static SystemClock system;
    Clock* replacement = current.load();
    return replacement ? *replacement : system;
}

void setClock(Clock* replacement)
{
    current.store(replacement);
}

} // namespace platform
