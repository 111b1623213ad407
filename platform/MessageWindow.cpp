#include "platform/MessageWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QThread>
#include <QTimerEvent>
#include <vector>

namespace platform {

namespace {

// One event type for every posted window message.
QEvent::Type windowMessageType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(windowMessageType())
        , m_message(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    { }
    unsigned m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Live windows of the process, in creation order, for the look-up by class name.
QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<QPointer<MessageWindow>>& registry()
{
    static std::vector<QPointer<MessageWindow>> windows;
    return windows;
}

} // namespace

MessageWindow::MessageWindow(const QString& className, const QString& title, WindowProc proc)
    : m_className(className)
    , m_title(title)
    , m_proc(std::move(proc))
{ }

QPointer<MessageWindow> MessageWindow::create(const QString& className, const QString& title, WindowProc proc)
{
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance(QThread::currentThread()))
        return {};
    // Owned by the event loop: freed with deleteLater() after destroy().
    QPointer<MessageWindow> window(new MessageWindow(className, title, std::move(proc)));
    {
        QMutexLocker lock(&registryMutex());
        auto& windows = registry();
        std::erase_if(windows, [](const QPointer<MessageWindow>& w) { return w.isNull(); });
        windows.push_back(window);
    }
    window->send(Message::Create);
    return window;
}

QPointer<MessageWindow> MessageWindow::find(const QString& className)
{
    QMutexLocker lock(&registryMutex());
    for (const auto& window : registry()) {
        MessageWindow* live = window.data();
        if (live != nullptr && !live->m_destroyed && live->m_className == className)
            return window;
    }
    return {};
}

void MessageWindow::post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    QCoreApplication::postEvent(this, new WindowMessageEvent(message, wParam, lParam));
}

std::intptr_t MessageWindow::send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_destroyed && message != Message::Destroy)
        return 0;
    // The procedure may destroy the window; keep the callable alive for the call.
    const WindowProc proc = m_proc;
    return proc ? proc(*this, message, wParam, lParam) : 0;
}

void MessageWindow::setTimer(unsigned id, int milliseconds)
{
    if (m_destroyed)
        return;
    killTimer(id);
    m_timers[id] = QObject::startTimer(milliseconds, Qt::PreciseTimer);
}

void MessageWindow::killTimer(unsigned id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    QObject::killTimer(it->second);
    m_timers.erase(it);
}

void MessageWindow::destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (const auto& [id, qtId] : m_timers)
        QObject::killTimer(qtId);
    m_timers.clear();
    {
        QMutexLocker lock(&registryMutex());
        std::erase_if(registry(),
                      [this](const QPointer<MessageWindow>& w) { return w.isNull() || w == this; });
    }
    send(Message::Destroy);
    // Messages still queued for the window are dropped with it.
    QCoreApplication::removePostedEvents(this, windowMessageType());
    deleteLater();
}

bool MessageWindow::event(QEvent* event)
{
    if (event->type() == windowMessageType()) {
        if (!m_destroyed) {
            const auto* message = static_cast<WindowMessageEvent*>(event);
            send(message->m_message, message->m_wParam, message->m_lParam);
        }
        return true;
    }
    return QObject::event(event);
}

void MessageWindow::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            send(Message::Timer, id);
            return;
        }
    }
}

bool waitAndDispatchMessages()
{
    auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return false;
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void wakeMessageWait()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        dispatcher->wakeUp();
}

} // namespace platform
