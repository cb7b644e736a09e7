/*
 * Checks two ways of running a step on another thread. PostToMainThread queues a step for the main
 * thread without waiting, runs it at once when called there, and shows any exception the step
 * throws in an error box. SendStep hands a step to a TStepReceiver and holds the sender until the
 * step has run on the receiver's thread, rethrowing the step's exception to the sender. It returns
 * false instead when the receiver is closed or the queued step is thrown away. Tests that send
 * from a worker spin the main event loop with QTRY before joining, since the worker stays inside
 * SendStep until the main thread takes the step.
 */
#include "core/Errors.h"
#include "core/ThreadSteps.h"
#include "tests/support/DialogRecorder.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

class TestThreadSteps final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postedStepsRunOnTheMainThreadInOrder()
    {
        QList<int> order;
        QList<QThread*> threads;
        std::thread worker([&] {
            for (int i = 1; i <= 3; ++i)
                PostToMainThread([&, i] {
                    order << i;
                    threads << QThread::currentThread();
                });
        });
        // Joining first works here because posting does not wait for the steps to run.
        worker.join();
        // Nothing runs before the main thread takes its events.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, (QList<int>{1, 2, 3}));
        for (QThread* t : std::as_const(threads))
            QCOMPARE(t, QCoreApplication::instance()->thread());
    }

    void postedOnTheMainThreadRunsAtOnce()
    {
        bool ran = false;
        PostToMainThread([&] { ran = true; });
        QVERIFY(ran);
    }

    void errorOfAPostedStepIsShown()
    {
        DialogRecorder recorder;
        std::thread worker([] { PostToMainThread([] { throw Exception(QStringLiteral("falhou no passo")); }); });
        worker.join();
        // The recorded text is the exception's message with a full stop added at the end.
        QTRY_COMPARE(recorder.Errors(), QStringList{QStringLiteral("falhou no passo.")});
    }

    void sentStepRunsThereWhileTheSenderWaits()
    {
        TStepReceiver receiver;
        int value = 0; // written by the step, read by the sender after it returned
        bool sent = false;
        QThread* ranOn = nullptr;
        int seenBySender = -1;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            sent = SendStep(receiver, [&] {
                value = 42;
                ranOn = QThread::currentThread();
            });
            seenBySender = value;
            done = true;
        });
        // The wait comes before join because QTRY takes the main thread's events, and that is how
        // the step reaches the receiver while the worker is still inside SendStep.
        QTRY_VERIFY(done.load());
        worker.join();
        QVERIFY(sent);
        // Seeing 42 after SendStep returned shows that the step had finished before the call came
        // back.
        QCOMPARE(seenBySender, 42);
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void sentStepErrorIsRethrownToTheSender()
    {
        TStepReceiver receiver;
        QString caught;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                SendStep(receiver, [] { throw EConvertError(QStringLiteral("'xx' não é um número")); });
            } catch (const EConvertError& e) {
                caught = e.Message();
            }
            done = true;
        });
        QTRY_VERIFY(done.load());
        worker.join();
        QCOMPARE(caught, QStringLiteral("'xx' não é um número"));
    }

    void droppedStepsReleaseTheSender_data()
    {
        QTest::addColumn<bool>("removeUndelivered");
        QTest::addRow("receiver drops it") << false;
        QTest::addRow("pending event removed") << true;
    }

    void droppedStepsReleaseTheSender()
    {
        QFETCH(bool, removeUndelivered);
        TStepReceiver receiver;
        // A closed receiver refuses the step, so the sender gets false and the step never runs.
        if (!removeUndelivered)
            receiver.Close();
        std::atomic<bool> done{false};
        bool sent = true;
        bool ran = false;
        std::thread worker([&] {
            sent = SendStep(receiver, [&] { ran = true; });
            done = true;
        });
        if (removeUndelivered) {
            // Throw the step away undelivered once it is queued (without
            // taking events meanwhile, which would deliver it).
            for (int i = 0; i < 500 && !done.load(); ++i) {
                QCoreApplication::removePostedEvents(&receiver, TThreadStep::EventType());
                QThread::msleep(2);
            }
        }
        QTRY_VERIFY(done.load());
        worker.join();
        QVERIFY(!sent);
        QVERIFY(!ran);
    }

    void sentOnTheReceiversThreadRunsAtOnce()
    {
        TStepReceiver receiver;
        bool ran = false;
        QVERIFY(SendStep(receiver, [&] { ran = true; }));
        QVERIFY(ran);
        // Closed, it takes nothing more, from its own thread either.
        receiver.Close();
        ran = false;
        QVERIFY(!receiver.Send([&] { ran = true; }));
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestThreadSteps)
#include "tst_threadsteps.moc"
