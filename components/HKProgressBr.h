#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>

// Where the progress window is placed on the screen.
enum TFormPositions { fpTopRight, fpTopLeft, fpBottomRight, fpBottomLeft, fpCenter };

// The top-left corner of a window of `window` size on a screen of `screen`
// size: 5 pixels from the screen's edges at the corner named, or centred
// (half the free width and height, rounded towards zero).
QPoint ProgressWindowPlace(TFormPositions position, const QSize& screen, const QSize& window);

// What the progress window shows.
struct TProgressWindowSettings {
    QString Caption;
    QString Text;
    bool ShowProgress = false; // the percentage and the bar
    bool CanCancel = true;     // the cancel button (without it the window is shorter)
    TFormPositions FormPosition = fpBottomRight;
    bool KeepUserOut = false; // the rest of the program takes no input while it shows
};

// The progress window as the runner sees it. The window layer provides it:
// this layer has no windows of its own.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Shows the window and returns at once.
    virtual void Show() = 0;
    // Shows the window and returns once Close() was called.
    virtual void ShowModal() = 0;
    // Whether its cancel button was pressed (which neither closes it nor stops the job).
    virtual bool Cancelled() const = 0;
    virtual void Close() = 0;
};

using TProgressWindowFactory = std::function<std::unique_ptr<IProgressWindow>(const TProgressWindowSettings&)>;

// Installs the maker of progress windows (the application installs the real
// one at start; an empty factory means runs show no window).
void SetProgressWindowFactory(TProgressWindowFactory factory);

// Runs one job, given as OnProcessItem, on a new worker thread or on the
// caller's thread, optionally with a small progress window, and reports the
// end through OnEnd on the main thread.
//
// Threaded runs: Execute returns at once; every Execute starts a thread of its
// own, so runs may overlap. The job's errors end its thread quietly; the
// finishing step (closing the window, OnEnd) still runs, on the main thread,
// after the job returned. The job reaches shared state only through
// Synchronize. Its thread runs no event loop: blocking calls with time-outs
// (QTcpSocket's waitFor... functions) work there, timers and queued signals
// do not. The component does not outlive its runs: its destructor waits
// for every running job (each bounded by its own network time-outs), dropping
// the steps they hand over meanwhile, so no thread is left behind at the end
// of the program and none touches what is being destroyed.
//
// Caller-thread runs: the job runs inside Execute; its error passes to the
// caller after the finishing step.
class THKProgressBar final : public QObject {
    Q_OBJECT

public:
    using TEndEvent = std::function<void(bool Cancelled)>;
    using TProcessItemEvent = std::function<void()>;

    explicit THKProgressBar(QObject* parent = nullptr);
    ~THKProgressBar() override;

    TEndEvent OnEnd;                 // the job has ended; Cancelled: the window's cancel button was pressed
    TProcessItemEvent OnProcessItem; // the job

    bool InThread() const { return m_inThread; }
    void SetInThread(bool value) { m_inThread = value; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    bool ShowDialog() const { return m_showDialog; }
    void SetShowDialog(bool value) { m_showDialog = value; }
    bool WaitTillFinish() const { return m_waitTillFinish; }
    void SetWaitTillFinish(bool value) { m_waitTillFinish = value; }
    bool CanCancel() const { return m_canCancel; }
    void SetCanCancel(bool value) { m_canCancel = value; }
    QString TextString() const { return m_textString; }
    void SetTextString(const QString& value) { m_textString = value; }
    // Kept with the settings; nothing reads it.
    qint32 UpdateTImes() const { return m_updateTimes; }
    void SetUpdateTImes(qint32 value) { m_updateTimes = value; }
    TFormPositions FormPosition() const { return m_formPosition; }
    void SetFormPosition(TFormPositions value) { m_formPosition = value; }

    // Runs the job; `ShowProgress` shows the percentage and the bar. Without
    // an OnProcessItem it does nothing, not even OnEnd.
    void Execute(bool ShowProgress);

    // For the job: runs `step` on the main thread and waits for it (at once
    // when the job runs on the main thread). An error of the step is rethrown
    // here. While the component is being destroyed the step is dropped and
    // EAbort ends the job quietly.
    void Synchronize(const std::function<void()>& step);

    // Threaded runs whose finishing step has not run yet.
    int RunningJobs() const { return int(m_runs.size()); }

protected:
    bool event(QEvent* event) override;

private:
    struct Run;
    std::unique_ptr<IProgressWindow> MakeWindow(bool showProgress) const;
    void FinishThreaded(Run* run);
    void Finish(const std::shared_ptr<Run>& run);

    bool m_inThread = true;
    QString m_caption = QStringLiteral("Processing...");
    bool m_showDialog = true;
    bool m_waitTillFinish = false;
    bool m_canCancel = true;
    QString m_textString = QStringLiteral("Please wait");
    qint32 m_updateTimes = 200;
    TFormPositions m_formPosition = fpBottomRight;

    std::list<std::shared_ptr<Run>> m_runs;
    std::atomic<bool> m_closing{false};
};
