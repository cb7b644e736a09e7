/*
 * Runs closures on another object's thread by posting them as TThreadStep events. PostToMainThread
 * posts and returns at once, using one courier object that is made on first use and lives on the
 * main thread. SendStep posts with a shared outcome and blocks on its semaphore until Deliver or
 * the event's destructor calls Finish. TStepReceiver's event() passes !m_closed to Deliver, so a
 * closed receiver drops steps but still releases their senders. An exception the step throws
 * travels back through the outcome's exception_ptr.
 */
#include "core/ThreadSteps.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// The main thread's receiver of posted steps: one object for the whole run,
// made by whichever thread posts first and moved to the main thread.
class TStepCourier final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != TThreadStep::EventType())
            return QObject::event(event);
        static_cast<TThreadStep*>(event)->Deliver(true);
        return true;
    }
};

QObject& Courier(QCoreApplication& app)
{
    // A function-local static is initialised once even if threads race here; the first caller's
    // application object decides the courier's thread.
    static TStepCourier* const courier = [&app] {
        auto* c = new TStepCourier;
        c->moveToThread(app.thread());
        return c;
    }();
    return *courier;
}

bool OnThreadOf(const QObject& object)
{
    return QThread::currentThread() == object.thread();
}

} // namespace

QEvent::Type TThreadStep::EventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TThreadStep::TThreadStep(std::function<void()> step, std::shared_ptr<TStepOutcome> outcome)
    : QEvent(EventType())
    , m_step(std::move(step))
    , m_outcome(std::move(outcome))
{
    // This release store comes after the members are set, and Deliver and the destructor
    // acquire-load it, so the receiving thread sees the step and outcome the posting thread wrote.
    m_published.store(true, std::memory_order_release);
}

TThreadStep::~TThreadStep()
{
    if (!m_published.load(std::memory_order_acquire))
        return;
    // An event destroyed without delivery still releases a waiting sender, which then sees ran ==
    // false.
    if (!m_delivered)
        Finish();
}

void TThreadStep::Deliver(bool run)
{
    if (!m_published.load(std::memory_order_acquire) || m_delivered)
        return;
    if (run) {
        try {
            m_step();
            if (m_outcome)
                m_outcome->ran = true;
        } catch (...) {
            // With no outcome there is no waiting sender, so the error is handled here. With one,
            // ran is still set to true: the step did run, even though it threw.
            if (!m_outcome)
                HandleException();
            else {
                m_outcome->ran = true;
                m_outcome->error = std::current_exception();
            }
        }
    }
    Finish();
}

void TThreadStep::Finish()
{
    m_delivered = true;
    m_step = nullptr; // the step's captures go on this thread, before the sender goes on
    if (m_outcome)
        m_outcome->done.release();
}

void PostToMainThread(std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || OnThreadOf(*app)) {
        step();
        return;
    }
    QCoreApplication::postEvent(&Courier(*app), new TThreadStep(std::move(step), nullptr));
}

bool SendStep(QObject& receiver, std::function<void()> step)
{
    if (OnThreadOf(receiver)) {
        step();
        return true;
    }
    auto outcome = std::make_shared<TStepOutcome>();
    QCoreApplication::postEvent(&receiver, new TThreadStep(std::move(step), outcome));
    outcome->done.acquire();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome->ran;
}

bool TStepReceiver::Send(std::function<void()> step)
{
    // A closed receiver answers false at once only on its own thread; from another thread m_closed
    // is not read, and event() drops the step there.
    if (m_closed && OnThreadOf(*this))
        return false;
    return SendStep(*this, std::move(step));
}

bool TStepReceiver::event(QEvent* event)
{
    if (event->type() != TThreadStep::EventType())
        return QObject::event(event);
    static_cast<TThreadStep*>(event)->Deliver(!m_closed);
    return true;
}
