#pragma once
// Hidden message windows on the Qt event loop of the thread that creates them.
//
// A window has a class name by which it can be found, a procedure that receives its
// messages, posted messages (queued on the thread's event loop), sent messages (the
// procedure runs at once) and numbered timers. Destroying a window delivers
// Message::Destroy to its procedure, removes it from the look-up and frees it once control
// is back in the event loop; handles held elsewhere become null (they are QPointers).

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

class MessageWindow;

// Message numbers, as the window procedures of the system know them.
enum Message : unsigned
{
    Create = 0x0001,
    Destroy = 0x0002,
    Close = 0x0010,
    Command = 0x0111,
    Timer = 0x0113,
    WaveOutDone = 0x03BD, // a wave-out block has been played; lParam = the header
    User = 0x0400,
};

using WindowProc = std::function<std::intptr_t(MessageWindow& window, unsigned message, std::uintptr_t wParam,
                                               std::intptr_t lParam)>;

class MessageWindow : public QObject
{
    Q_OBJECT

public:
    // Creates a window of `className` owned by the event loop of the calling thread; the
    // procedure receives Message::Create before this returns. Returns null when the thread
    // has no event loop to run it (no application object).
    static QPointer<MessageWindow> create(const QString& className, const QString& title, WindowProc proc);

    // The first live window of that class created by any thread of the process, or null.
    static QPointer<MessageWindow> find(const QString& className);

    QString className() const { return m_className; }
    QString title() const { return m_title; }

    // Queues a message; it reaches the procedure from the event loop. Safe from any thread.
    void post(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Runs the procedure at once (only on the window's own thread).
    std::intptr_t send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // Starts (or restarts) timer `id`, delivered as Message::Timer with wParam = id.
    void setTimer(unsigned id, int milliseconds);
    void killTimer(unsigned id);

    // Delivers Message::Destroy, forgets the window and frees it later. Calling it again,
    // also from inside the procedure's Destroy handling, does nothing.
    void destroy();
    bool isDestroyed() const { return m_destroyed; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    MessageWindow(const QString& className, const QString& title, WindowProc proc);

    QString m_className;
    QString m_title;
    WindowProc m_proc;
    std::map<unsigned, int> m_timers; // window timer id -> Qt timer id
    bool m_destroyed = false;
};

// Waits until at least one event arrives for the calling thread and dispatches what is
// pending. The thread sleeps while nothing happens, so a caller looping on a flag costs no
// processor time. Returns false when the thread has no event loop to wait on.
bool waitAndDispatchMessages();

// Makes a running (or the next) waitAndDispatchMessages() of the calling thread return, so
// that a handler that changed the flag its caller loops on is noticed at once.
void wakeMessageWait();

} // namespace platform
