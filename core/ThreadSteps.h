#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <semaphore>

// Steps handed from a worker thread to an object of another thread (in this
// program: to the main thread, the only one that touches tables, timers,
// windows and notices). A step travels as an event; the event publishes its
// contents with release/acquire atomics and the waiting side waits on a
// semaphore, so ThreadSanitizer sees the same order that Qt's event queue
// guarantees (Qt's own queue and semaphores are outside its view, and their
// hand-offs would be reported as races).

// What the sender of a step waits for.
struct TStepOutcome {
    std::binary_semaphore done{0}; // released once the step ran or was dropped
    bool ran = false;
    std::exception_ptr error; // what the step threw, for the sender to rethrow
};

// The event carrying one step. The receiving object's event() calls Deliver;
// an event deleted undelivered (its receiver went away, or dropped its pending
// events) counts as dropped.
class TThreadStep final : public QEvent {
public:
    static QEvent::Type EventType();

    TThreadStep(std::function<void()> step, std::shared_ptr<TStepOutcome> outcome);
    ~TThreadStep() override;
    TThreadStep(const TThreadStep&) = delete;
    TThreadStep& operator=(const TThreadStep&) = delete;

    // On the receiver's thread: runs the step (or drops it when `run` is
    // false) and releases the sender. An error the step throws goes back to a
    // waiting sender; with nobody waiting it is shown like any other.
    void Deliver(bool run);

private:
    void Finish();

    std::function<void()> m_step;
    std::shared_ptr<TStepOutcome> m_outcome;
    bool m_delivered = false;
    std::atomic<bool> m_published{false};
};

// Queues `step` to the main thread and returns at once; on the main thread, or
// before the application object exists, it runs at once.
void PostToMainThread(std::function<void()> step);

// Runs `step` on the thread of `receiver`, whose event() hands TThreadStep
// events to Deliver, and waits until it ran; on that thread it runs at once.
// Answers false when the step was dropped instead; an error the step threw is
// rethrown here.
bool SendStep(QObject& receiver, std::function<void()> step);

// A receiver of steps on the thread that made it (in this program the main
// thread), which can stop taking them. Once closed, every step handed to it is
// dropped unrun and its sender goes on (Send and SendStep answer false): the
// owner of worker threads closes it before it starts taking itself apart and
// waiting for them, so that their last steps never touch what is going away.
// It must outlive every thread that may still hand it a step.
class TStepReceiver final : public QObject {
public:
    using QObject::QObject;

    // SendStep to this receiver; on its own thread the step runs at once
    // unless the receiver is closed.
    bool Send(std::function<void()> step);
    // On its own thread: from now on, steps are dropped.
    void Close() { m_closed = true; }
    bool Closed() const { return m_closed; }

protected:
    bool event(QEvent* event) override;

private:
    bool m_closed = false; // read and written on the receiver's thread only
};
