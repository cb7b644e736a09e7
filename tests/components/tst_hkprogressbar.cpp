/*
 * Tests THKProgressBar, which runs its OnProcessItem job on a worker thread or inside Execute on
 * the caller's thread, optionally behind a progress window, and reports the end through OnEnd.
 * WindowFactoryFixture installs a factory that hands the runner FakeWindow objects, which write
 * into WindowRecords shared with the test, so windows can be inspected after the runner has
 * dropped them. Gate holds a threaded job until the test opens it, so the test can look at the
 * runner between Execute and the job's work. EndLog collects the count, cancel flag and thread of
 * OnEnd calls.
 */
#include "components/HKProgressBr.h"
#include "core/Errors.h"
#include "tests/support/DialogRecorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

// Needed so TFormPositions can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TFormPositions)

namespace {

// What happened to one progress window.
struct WindowRecord {
    // The settings the factory was called with, compared by windowSettings against the runner's
    // properties.
    TProgressWindowSettings settings;
    bool shown = false;
    bool modal = false;
    bool closed = false;
    // Set from the fixture's cancelNext when the window is made and returned by Cancelled, so the
    // runner sees a cancel without any user input.
    bool cancelled = false;
};

// Progress windows that write down what the runner did with them; a modal
// one runs its own loop until closed, as a real one does.
class FakeWindow final : public IProgressWindow {
public:
    // The record is shared with the fixture, so it outlives this window when the runner destroys
    // it.
    explicit FakeWindow(std::shared_ptr<WindowRecord> record)
        : m_record(std::move(record))
    {
    }
    void Show() override { m_record->shown = true; }
    // The closed check keeps a window that the runner closed before ShowModal from blocking in a
    // loop that nothing would quit.
    void ShowModal() override
    {
        m_record->shown = m_record->modal = true;
        if (!m_record->closed)
            m_loop.exec();
    }
    bool Cancelled() const override { return m_record->cancelled; }
    // Quitting the loop is what lets a waiting ShowModal return.
    void Close() override
    {
        m_record->closed = true;
        m_loop.quit();
    }

private:
    std::shared_ptr<WindowRecord> m_record;
    QEventLoop m_loop;
};

// Each window the runner asks for is appended to windows in creation order; the destructor removes
// the factory, whose lambda captures this, before the fixture is gone.
class WindowFactoryFixture {
public:
    QList<std::shared_ptr<WindowRecord>> windows;
    // Read when a window is created, so it must be set before Execute.
    bool cancelNext = false;

    WindowFactoryFixture()
    {
        SetProgressWindowFactory([this](const TProgressWindowSettings& settings) {
            auto record = std::make_shared<WindowRecord>();
            record->settings = settings;
            record->cancelled = cancelNext;
            windows << record;
            return std::make_unique<FakeWindow>(record);
        });
    }
    ~WindowFactoryFixture() { SetProgressWindowFactory(nullptr); }
};

// A job that waits for the test's go-ahead, so the test can look at the
// world between Execute and the job's work.
struct Gate {
    // Atomic because the job thread polls it while the test thread sets it.
    std::atomic<bool> open{false};
    // Polls every millisecond and returns at once if the gate is already open.
    void Wait() const
    {
        while (!open.load())
            QThread::msleep(1);
    }
};

// What the runner's events saw.
struct EndLog {
    int ends = 0;
    bool cancelled = false;
    QThread* thread = nullptr;
};

// The handler captures log by reference, so log must live as long as the runner may call OnEnd;
// each call increments ends and overwrites cancelled and thread with the latest values.
THKProgressBar::TEndEvent RecordEnd(EndLog& log)
{
    return [&log](bool cancelled) {
        ++log.ends;
        log.cancelled = cancelled;
        log.thread = QThread::currentThread();
    };
}

} // namespace

class TestHKProgressBar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newRunnerDefaults()
    {
        THKProgressBar runner;
        QVERIFY(runner.InThread());
        QCOMPARE(runner.Caption(), QStringLiteral("Processing..."));
        QVERIFY(runner.ShowDialog());
        QVERIFY(!runner.WaitTillFinish());
        QVERIFY(runner.CanCancel());
        QCOMPARE(runner.TextString(), QStringLiteral("Please wait"));
        QCOMPARE(runner.UpdateTImes(), 200);
        QCOMPARE(runner.FormPosition(), fpBottomRight);
    }

    void windowPlace_data()
    {
        QTest::addColumn<TFormPositions>("position");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("expected");
        // Corners keep a 5 pixel margin: with this screen and window, x is 1024 - 282 - 5 = 737
        // and y is 768 - 125 - 5 = 638.
        const QSize screen(1024, 768);
        const QSize window(282, 125);
        QTest::addRow("bottom right") << fpBottomRight << screen << window << QPoint(737, 638);
        QTest::addRow("top right") << fpTopRight << screen << window << QPoint(737, 5);
        QTest::addRow("top left") << fpTopLeft << screen << window << QPoint(5, 5);
        QTest::addRow("bottom left") << fpBottomLeft << screen << window << QPoint(5, 638);
        // Centre is (1024 - 282) / 2 = 371 and (768 - 125) / 2 = 321.5, taken as 321.
        QTest::addRow("centre rounds down") << fpCenter << screen << window << QPoint(371, 321);
        // Here the window is larger than the screen: (100 - 111) / 2 = -5.5 gives -5 and (100 -
        // 125) / 2 = -12.5 gives -12, matching C++ integer division.
        QTest::addRow("centre of a larger window rounds towards zero")
            << fpCenter << QSize(100, 100) << QSize(111, 125) << QPoint(-5, -12);
    }

    void windowPlace()
    {
        QFETCH(TFormPositions, position);
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QFETCH(QPoint, expected);
        QCOMPARE(ProgressWindowPlace(position, screen, window), expected);
    }

    void withoutAJobNothingHappens_data()
    {
        QTest::addColumn<bool>("inThread");
        QTest::addRow("threaded") << true;
        QTest::addRow("caller's thread") << false;
    }

    // With no OnProcessItem set, Execute counts no job, makes no window and raises no OnEnd in
    // either thread mode.
    void withoutAJobNothingHappens()
    {
        QFETCH(bool, inThread);
        WindowFactoryFixture factory;
        THKProgressBar runner;
        runner.SetInThread(inThread);
        EndLog end;
        runner.OnEnd = RecordEnd(end);
        runner.Execute(true);
        QCOMPARE(runner.RunningJobs(), 0);
        // Delivers any queued OnEnd before ends is checked.
        QCoreApplication::processEvents();
        QCOMPARE(end.ends, 0);
        QVERIFY(factory.windows.isEmpty());
    }

    void engineConfigurationRunsTheJobOnAWorker()
    {
        // Own thread, no window: Execute returns before the job has started
        // its work; OnEnd comes on the main thread after the job returned.
        WindowFactoryFixture factory;
        THKProgressBar runner;
        runner.SetShowDialog(false);
        Gate gate;
        // Atomic because the worker writes it and OnEnd reads it on the main thread.
        std::atomic<bool> jobDone{false};
        QThread* jobThread = nullptr;
        EndLog end;
        bool jobDoneAtEnd = false;
        runner.OnProcessItem = [&] {
            gate.Wait();
            jobThread = QThread::currentThread();
            jobDone = true;
        };
        runner.OnEnd = [&](bool cancelled) {
            // Takes a snapshot at OnEnd time, which proves that OnEnd follows the job's return.
            jobDoneAtEnd = jobDone.load();
            RecordEnd(end)(cancelled);
        };
        runner.Execute(false);
        // The job is still held at the gate, so Execute returned without waiting for it.
        QVERIFY(!jobDone.load());
        QCOMPARE(runner.RunningJobs(), 1);
        gate.open = true;
        // QTRY_COMPARE keeps the event loop running, which lets the queued OnEnd reach the main
        // thread.
        QTRY_COMPARE(end.ends, 1);
        QVERIFY(jobDoneAtEnd);
        QVERIFY(jobThread != QThread::currentThread());
        QCOMPARE(end.thread, QThread::currentThread());
        QVERIFY(!end.cancelled);
        QCOMPARE(runner.RunningJobs(), 0);
        QVERIFY(factory.windows.isEmpty());
    }

    void errorOfAThreadedJobIsSwallowed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addRow("program error") << 0;
        QTest::addRow("standard exception") << 1;
        QTest::addRow("anything thrown") << 2;
    }

    // The rows throw an EConvertError, a std::runtime_error and a plain int. Each must still end
    // in exactly one OnEnd and show no dialog.
    void errorOfAThreadedJobIsSwallowed()
    {
        QFETCH(int, kind);
        // Records any dialog the runner opens for the error. The test expects none.
        DialogRecorder recorder;
        THKProgressBar runner;
        runner.SetShowDialog(false);
        EndLog end;
        runner.OnEnd = RecordEnd(end);
        runner.OnProcessItem = [kind] {
            if (kind == 0)
                throw EConvertError(QStringLiteral("'xx' is not a valid integer value"));
            if (kind == 1)
                throw std::runtime_error("boom");
            throw 42;
        };
        runner.Execute(false);
        QTRY_COMPARE(end.ends, 1);
        QVERIFY(recorder.Log().isEmpty());
    }

    void callersThreadRunsTheJobInsideExecute_data()
    {
        QTest::addColumn<bool>("showDialog");
        QTest::addColumn<bool>("fails");
        QTest::addRow("no window") << false << false;
        QTest::addRow("no window, job fails") << false << true;
        QTest::addRow("window") << true << false;
        QTest::addRow("window, job fails") << true << true;
    }

    void callersThreadRunsTheJobInsideExecute()
    {
        QFETCH(bool, showDialog);
        QFETCH(bool, fails);
        WindowFactoryFixture factory;
        THKProgressBar runner;
        runner.SetInThread(false);
        runner.SetShowDialog(showDialog);
        QStringList steps;
        runner.OnProcessItem = [&] {
            // thread() is the test object's thread, which is the main thread running Execute.
            steps << (QThread::currentThread() == thread() ? "job on the caller's thread" : "job elsewhere");
            if (showDialog)
                steps << (factory.windows.at(0)->shown && !factory.windows.at(0)->closed ? "window open" : "window?");
            if (fails)
                throw EConvertError(QStringLiteral("falhou"));
        };
        runner.OnEnd = [&](bool) { steps << "end"; };
        QString error;
        try {
            runner.Execute(true);
        } catch (const EConvertError& e) {
            error = e.Message();
        }
        // Appended only after Execute returns, so where it lands proves that OnEnd ran inside
        // Execute.
        steps << "returned";
        QStringList expected{"job on the caller's thread"};
        if (showDialog)
            expected << "window open";
        expected << "end"
                 << "returned";
        QCOMPARE(steps, expected);
        // The error passes to the caller after the finishing step.
        QCOMPARE(error, fails ? QStringLiteral("falhou") : QString());
        QCOMPARE(factory.windows.size(), showDialog ? 1 : 0);
        if (showDialog)
            QVERIFY(factory.windows.at(0)->closed);
    }

    void windowSettings_data()
    {
        QTest::addColumn<bool>("showProgress");
        QTest::addColumn<bool>("canCancel");
        QTest::addColumn<bool>("waitTillFinish");
        QTest::addColumn<TFormPositions>("position");
        QTest::addRow("progress, cancel, bottom right") << true << true << false << fpBottomRight;
        QTest::addRow("no progress") << false << true << false << fpTopLeft;
        QTest::addRow("no cancel button") << true << false << false << fpCenter;
        QTest::addRow("keeps the user out") << false << false << true << fpTopRight;
    }

    // Runs on the caller's thread so the window has been made and closed by the time Execute
    // returns. The Execute argument becomes ShowProgress and WaitTillFinish becomes KeepUserOut.
    void windowSettings()
    {
        QFETCH(bool, showProgress);
        QFETCH(bool, canCancel);
        QFETCH(bool, waitTillFinish);
        QFETCH(TFormPositions, position);
        WindowFactoryFixture factory;
        THKProgressBar runner;
        runner.SetInThread(false);
        runner.SetCaption(QStringLiteral("Atualizando"));
        runner.SetTextString(QStringLiteral("Aguarde"));
        runner.SetCanCancel(canCancel);
        runner.SetWaitTillFinish(waitTillFinish);
        runner.SetFormPosition(position);
        // An empty job is still required, since with no job no window is made.
        runner.OnProcessItem = [] {};
        runner.Execute(showProgress);
        QCOMPARE(factory.windows.size(), 1);
        const TProgressWindowSettings& s = factory.windows.at(0)->settings;
        QCOMPARE(s.Caption, QStringLiteral("Atualizando"));
        QCOMPARE(s.Text, QStringLiteral("Aguarde"));
        QCOMPARE(s.ShowProgress, showProgress);
        QCOMPARE(s.CanCancel, canCancel);
        QCOMPARE(s.FormPosition, position);
        QCOMPARE(s.KeepUserOut, waitTillFinish);
    }

    void threadedWindowAndCancel_data()
    {
        QTest::addColumn<bool>("waitTillFinish");
        QTest::addColumn<bool>("cancel");
        QTest::addRow("modeless") << false << false;
        QTest::addRow("modeless, cancelled") << false << true;
        QTest::addRow("modal") << true << false;
        QTest::addRow("modal, cancelled") << true << true;
    }

    void threadedWindowAndCancel()
    {
        QFETCH(bool, waitTillFinish);
        QFETCH(bool, cancel);
        WindowFactoryFixture factory;
        // Every window made in this run reports cancelled from the start.
        factory.cancelNext = cancel;
        THKProgressBar runner;
        runner.SetWaitTillFinish(waitTillFinish);
        std::atomic<bool> jobDone{false};
        runner.OnProcessItem = [&] {
            QThread::msleep(30);
            jobDone = true; // the cancel button never stops the job
        };
        EndLog end;
        runner.OnEnd = RecordEnd(end);
        runner.Execute(false);
        QCOMPARE(factory.windows.size(), 1);
        QVERIFY(factory.windows.at(0)->shown);
        QCOMPARE(factory.windows.at(0)->modal, waitTillFinish);
        if (waitTillFinish) {
            // A modal window returns only when the job has ended.
            QCOMPARE(end.ends, 1);
        }
        // In the modeless rows Execute returned right after Show, so the test waits here for
        // OnEnd.
        QTRY_COMPARE(end.ends, 1);
        QVERIFY(jobDone.load());
        // The flag given to OnEnd matches the window's Cancelled value.
        QCOMPARE(end.cancelled, cancel);
        QVERIFY(factory.windows.at(0)->closed);
    }

    void overlappingRunsEachHaveAThread()
    {
        THKProgressBar runner;
        runner.SetShowDialog(false);
        Gate gate;
        std::atomic<int> started{0};
        QThread* threads[2] = {nullptr, nullptr};
        runner.OnProcessItem = [&] {
            // started++ is atomic, so each job writes its own slot, 0 or 1.
            threads[started++] = QThread::currentThread();
            gate.Wait();
        };
        EndLog end;
        runner.OnEnd = RecordEnd(end);
        runner.Execute(false);
        runner.Execute(false);
        // Both runs are counted right after the two Execute calls, before either job has finished.
        QCOMPARE(runner.RunningJobs(), 2);
        QTRY_COMPARE(started.load(), 2); // both jobs run at once
        gate.open = true;
        QTRY_COMPARE(end.ends, 2);
        QCOMPARE(runner.RunningJobs(), 0);
        QVERIFY(threads[0] != threads[1]);
    }

    void synchronizeRunsTheStepOnTheMainThread()
    {
        THKProgressBar runner;
        runner.SetShowDialog(false);
        QThread* stepThread = nullptr;
        QStringList order;
        QString error;
        runner.OnProcessItem = [&] {
            // The worker blocks until the step has run on the main thread; the QTRY_COMPARE below
            // keeps the event loop serving it.
            runner.Synchronize([&] {
                stepThread = QThread::currentThread();
                order << "step";
            });
            order << "after the step"; // the job waited for it
            try {
                // The exception thrown in the step comes back out of Synchronize on the worker,
                // with its type and message intact.
                runner.Synchronize([] { throw EDatabaseError(QStringLiteral("cdsAcessos: Record not found")); });
            } catch (const EDatabaseError& e) {
                error = e.Message();
            }
        };
        EndLog end;
        runner.OnEnd = RecordEnd(end);
        runner.Execute(false);
        QTRY_COMPARE(end.ends, 1);
        QCOMPARE(stepThread, QThread::currentThread());
        QCOMPARE(order, (QStringList{"step", "after the step"}));
        QCOMPARE(error, QStringLiteral("cdsAcessos: Record not found"));
    }

    void synchronizeOnTheCallersThreadRunsAtOnce()
    {
        THKProgressBar runner;
        runner.SetInThread(false);
        runner.SetShowDialog(false);
        bool ran = false;
        // On the caller's thread the step runs directly, with no event loop needed.
        runner.OnProcessItem = [&] { runner.Synchronize([&] { ran = true; }); };
        runner.Execute(false);
        QVERIFY(ran);
    }

    void destroyingTheRunnerWaitsForItsJobs_data()
    {
        QTest::addColumn<bool>("handsOver");
        QTest::addRow("job working") << false;
        QTest::addRow("job handing a step over") << true;
    }

    void destroyingTheRunnerWaitsForItsJobs()
    {
        // No thread outlives the runner, and a job that hands a step over
        // meanwhile is ended instead of waiting for the main thread forever.
        QFETCH(bool, handsOver);
        auto runner = std::make_unique<THKProgressBar>();
        runner->SetShowDialog(false);
        Gate gate;
        std::atomic<bool> started{false}, finished{false}, aborted{false};
        bool stepRan = false;
        EndLog end;
        runner->OnEnd = RecordEnd(end);
        // A raw pointer is captured because runner is reset while the job is still running.
        THKProgressBar* raw = runner.get();
        runner->OnProcessItem = [&, raw] {
            started = true;
            gate.Wait();
            if (handsOver) {
                try {
                    raw->Synchronize([&] { stepRan = true; });
                } catch (const EAbort&) {
                    aborted = true;
                }
            } else {
                // Keeps the job busy after the gate opens, so the destructor must wait for it.
                QThread::msleep(100);
            }
            finished = true;
        };
        runner->Execute(false);
        QTRY_VERIFY(started.load());
        gate.open = true;
        // Destroys the runner while its job is past the gate. The next checks show this returned
        // only after the job finished.
        runner.reset();
        QVERIFY(finished.load());
        QCOMPARE(aborted.load(), handsOver);
        QVERIFY(!stepRan);
        // Even after pending events are delivered, OnEnd is never raised for jobs that the
        // destruction ended.
        QCoreApplication::processEvents();
        QCOMPARE(end.ends, 0);
    }
};

QTEST_GUILESS_MAIN(TestHKProgressBar)
#include "tst_hkprogressbar.moc"
