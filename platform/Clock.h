#pragma once
// The time the system sees: calendar time and a millisecond tick count, from one clock
// that tests replace with a FakeClock to drive timed behaviour without waiting.

#include <QDateTime>
#include <cstdint>
#include <ctime>

namespace platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // Current calendar time (local time zone).
    virtual QDateTime currentDateTime() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
    virtual std::uint32_t tickCount() const = 0;
    // Current calendar time in seconds since 1970 (as time()).
    std::time_t time() const { return static_cast<std::time_t>(currentDateTime().toSecsSinceEpoch()); }
};

// The real clock: the system's calendar time and a monotonic tick count.
class SystemClock : public Clock
{
public:
    QDateTime currentDateTime() const override;
    std::uint32_t tickCount() const override;
};

// A clock that stands still until moved; advance() moves calendar time and ticks together.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(9, 0)),
                       std::uint32_t ticks = 1000)
        : m_now(std::move(start))
        , m_ticks(ticks)
    { }
    QDateTime currentDateTime() const override { return m_now; }
    std::uint32_t tickCount() const override { return m_ticks; }
    void setDateTime(const QDateTime& now) { m_now = now; }
    void setTickCount(std::uint32_t ticks) { m_ticks = ticks; }
    void advance(std::uint32_t milliseconds)
    {
        m_now = m_now.addMSecs(milliseconds);
        m_ticks += milliseconds;
    }

private:
    QDateTime m_now;
    std::uint32_t m_ticks;
};

// The clock in use (the system clock unless a test has set another).
Clock& currentClock();
// Uses `replacement` from now on (not owned; it must outlive its use); nullptr goes back
// to the system clock.
void setClock(Clock* replacement);

} // namespace platform
