#include "components/HKProgressBr.h"

#include "core/Errors.h"
#include "core/ThreadSteps.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

TProgressWindowFactory& WindowFactory()
{
    static TProgressWindowFactory factory;
    return factory;
}

} // namespace

void SetProgressWindowFactory(TProgressWindowFactory factory)
{
    WindowFactory() = std::move(factory);
}

QPoint ProgressWindowPlace(TFormPositions position, const QSize& screen, const QSize& window)
{
    constexpr int margin = 5;
    const int right = screen.width() - window.width() - margin;
    const int bottom = screen.height() - window.height() - margin;
    switch (position) {
    case fpTopRight: return {right, margin};
    case fpTopLeft: return {margin, margin};
    case fpBottomRight: return {right, bottom};
    case fpBottomLeft: return {margin, bottom};
    case fpCenter: break;
    }
    // Integer division rounds towards zero, also when the window is larger
    // than the screen.
    return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

// One threaded run: its thread and its window live from Execute to the
// finishing step. The thread is a std::thread because its join is what tells
// ThreadSanitizer (and the reader) that everything the job did happened
// before the finishing step; Qt's own thread ending is invisible to it.
struct THKProgressBar::Run {
    std::thread thread;
    std::atomic<bool> returned{false};
    std::unique_ptr<IProgressWindow> window;
    bool inModalLoop = false;
};

THKProgressBar::THKProgressBar(QObject* parent)
    : QObject(parent)
{
}

THKProgressBar::~THKProgressBar()
{
    // From here on a job's hand-over is dropped (its Synchronize throws
    // EAbort), and so is a finishing step: no job waits for this thread while
    // this thread waits for it, and OnEnd is not raised for a component that
    // is going away.
    m_closing.store(true);
    for (const auto& run : m_runs) {
        while (!run->returned.load(std::memory_order_acquire)) {
            QCoreApplication::sendPostedEvents(this, TThreadStep::EventType());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run->thread.join();
        if (run->window)
            run->window->Close();
    }
}

std::unique_ptr<IProgressWindow> THKProgressBar::MakeWindow(bool showProgress) const
{
    if (!m_showDialog || !WindowFactory())
        return nullptr;
    TProgressWindowSettings settings;
    settings.Caption = m_caption;
    settings.Text = m_textString;
    settings.ShowProgress = showProgress;
    settings.CanCancel = m_canCancel;
    settings.FormPosition = m_formPosition;
    settings.KeepUserOut = m_waitTillFinish;
    return WindowFactory()(settings);
}

void THKProgressBar::Execute(bool ShowProgress)
{
    if (!OnProcessItem)
        return;
    auto run = std::make_shared<Run>();
    run->window = MakeWindow(ShowProgress);

    if (m_inThread) {
        // The thread calls the job once; an error ends it quietly. Then it
        // hands the finishing step to the main thread.
        m_runs.push_back(run);
        Run* const raw = run.get();
        run->thread = std::thread([this, raw, job = OnProcessItem] {
            try {
                job();
            } catch (...) {
            }
            raw->returned.store(true, std::memory_order_release);
            QCoreApplication::postEvent(this, new TThreadStep([this, raw] { FinishThreaded(raw); }, nullptr));
        });
        if (!run->window)
            return;
        if (!m_waitTillFinish) {
            run->window->Show();
            return;
        }
        // The finishing step ends the modal loop; the window is freed here,
        // once the loop has been left (only `run` is touched after the loop:
        // the component may have gone meanwhile).
        run->inModalLoop = true;
        run->window->ShowModal();
        run->inModalLoop = false;
        run->window.reset();
        return;
    }

    if (run->window)
        run->window->Show();
    try {
        OnProcessItem();
    } catch (...) {
        Finish(run);
        throw;
    }
    Finish(run);
}

void THKProgressBar::FinishThreaded(Run* raw)
{
    // The job has returned: its thread ends at once.
    raw->thread.join();
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (it->get() == raw) {
            const std::shared_ptr<Run> run = *it;
            m_runs.erase(it);
            Finish(run);
            return;
        }
    }
}

void THKProgressBar::Finish(const std::shared_ptr<Run>& run)
{
    bool cancelled = false;
    if (run->window) {
        cancelled = run->window->Cancelled();
        run->window->Close();
        if (!run->inModalLoop)
            run->window.reset();
    }
    if (OnEnd)
        OnEnd(cancelled);
}

void THKProgressBar::Synchronize(const std::function<void()>& step)
{
    if (m_closing.load() || !SendStep(*this, step))
        throw EAbort();
}

bool THKProgressBar::event(QEvent* event)
{
    if (event->type() != TThreadStep::EventType())
        return QObject::event(event);
    static_cast<TThreadStep*>(event)->Deliver(!m_closing.load());
    return true;
}
