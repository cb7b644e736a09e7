#include "core/Errors.h"
#include "tests/support/DialogRecorder.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <thread>

class TestErrors final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::addRow("letter gets a full stop") << "Field 'Nome' must have a value"
                                                 << "Field 'Nome' must have a value.";
        QTest::addRow("digit gets a full stop") << "Erro 42"
                                                << "Erro 42.";
        QTest::addRow("full stop kept") << "cdsAcessos: Missing data provider or data packet."
                                        << "cdsAcessos: Missing data provider or data packet.";
        QTest::addRow("closing parenthesis sorts before") << "falhou (disco)"
                                                          << "falhou (disco)";
        QTest::addRow("blank sorts before") << "texto "
                                            << "texto ";
        QTest::addRow("accented letter sorts after") << "não há memória"
                                                     << "não há memória.";
        QTest::addRow("empty stays empty") << ""
                                           << "";
    }

    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(ErrorBoxText(message), expected);
    }

    void guardedHandlerShowsAndGoesOn()
    {
        DialogRecorder recorder;
        int after = 0;
        auto handler = Guarded([&](int value) {
            if (value < 0)
                throw EDatabaseError(QStringLiteral("cdsAcessos: Record not found"));
            after += value;
        });
        handler(-1);
        handler(2);
        QCOMPARE(after, 2);
        QCOMPARE(recorder.Errors(), QStringList{QStringLiteral("cdsAcessos: Record not found.")});
    }

    void abortIsSilentAndForeignErrorsAreShown()
    {
        DialogRecorder recorder;
        QVERIFY(!RunGuarded([] { throw EAbort(); }));
        QVERIFY(!RunGuarded([] { throw std::runtime_error("disk full"); }));
        QVERIFY(RunGuarded([] {}));
        QCOMPARE(recorder.Errors(), QStringList{QStringLiteral("disk full.")});
    }

    void boxOpensAfterTheHandlerReturns()
    {
        // A timer whose handler fails goes on ticking while the box is up.
        DialogRecorder recorder;
        QTimer timer;
        timer.setInterval(1);
        int ticks = 0;
        bool inHandler = false;
        bool boxInHandler = false;
        recorder.HoldErrorBoxUntil = [&] {
            boxInHandler = boxInHandler || inHandler;
            return ticks >= 5;
        };
        QObject::connect(&timer, &QTimer::timeout, &timer, Guarded([&] {
            inHandler = true;
            const auto leaving = qScopeGuard([&] { inHandler = false; });
            if (++ticks == 1)
                throw EInOutError(QStringLiteral("Acessos.cds: disco cheio"));
        }));
        timer.start();
        QTRY_VERIFY(ticks >= 5);
        timer.stop();
        QVERIFY(!recorder.HeldBoxTimedOut);
        QVERIFY(!boxInHandler);
        QCOMPARE(recorder.Errors(), QStringList{QStringLiteral("Acessos.cds: disco cheio.")});
    }

    void sameTextIsNotStacked()
    {
        DialogRecorder recorder;
        int raised = 0;
        const auto fail = [&] {
            ++raised;
            RunGuarded([] { throw EInOutError(QStringLiteral("disco cheio")); });
        };
        // While one box is up, the same failure adds none; another one does.
        recorder.HoldErrorBoxUntil = [&] {
            if (raised < 3) {
                fail();
                RunGuarded([] { throw EConvertError(QStringLiteral("data inválida")); });
            }
            return raised >= 3;
        };
        fail();
        QCOMPARE(recorder.Errors(), (QStringList{QStringLiteral("disco cheio."), QStringLiteral("data inválida.")}));
        // Once closed, the same failure is shown again.
        recorder.HoldErrorBoxUntil = nullptr;
        fail();
        QCOMPARE(recorder.Errors().size(), 3);
    }

    void errorOfAWorkerReachesTheMainThread()
    {
        DialogRecorder recorder;
        std::thread worker([] { RunGuarded([] { throw Exception(QStringLiteral("servidor mudo")); }); });
        worker.join();
        QTRY_COMPARE(recorder.Errors(), QStringList{QStringLiteral("servidor mudo.")});
    }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
