#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

class TestSingleInstance final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstListensAndIsWoken()
    {
        QTemporaryDir folder;
        TSingleInstance first(folder.path() + QStringLiteral("/pulsim"));
        QCOMPARE(first.Listen(), TSingleInstance::TListenResult::Listening);
        QVERIFY(first.ErrorString().isEmpty());
        QSignalSpy received(&first, &TSingleInstance::MessageReceived);

        // The second start is another process; a thread stands in for it, as
        // the first answers from its event loop.
        std::atomic<bool> delivered = false;
        std::thread second([&] {
            const TSingleInstance other(folder.path() + QStringLiteral("/pulsim"));
            delivered = other.SendToRunning(TSingleInstance::WakeUpMessage, 5000);
        });
        QTRY_COMPARE(received.count(), 1);
        second.join();
        QVERIFY(delivered);
        QCOMPARE(received.at(0).at(0).toInt(), TSingleInstance::WakeUpMessage);
    }

    void anotherCopyHoldsTheLock()
    {
        QTemporaryDir folder;
        TSingleInstance first(folder.path() + QStringLiteral("/pulsim"));
        QCOMPARE(first.Listen(), TSingleInstance::TListenResult::Listening);
        TSingleInstance second(folder.path() + QStringLiteral("/pulsim"));
        QCOMPARE(second.Listen(), TSingleInstance::TListenResult::AnotherCopy);
    }

    void unusableFolderIsReportedNotTakenForAnotherCopy_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("lockHeld");
        // A file where the folder should be: neither folder nor lock can exist.
        QTest::addRow("folder cannot be created") << "arquivo/pulsim" << false;
        // A path longer than a local socket's name can be: the lock is taken.
        QTest::addRow("path too long for a socket")
            << QString(110, QLatin1Char('p')) + QStringLiteral("/pulsim") << true;
    }

    void unusableFolderIsReportedNotTakenForAnotherCopy()
    {
        QFETCH(QString, relative);
        QFETCH(bool, lockHeld);
        QTemporaryDir root;
        QFile file(root.path() + QStringLiteral("/arquivo"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString folder = root.path() + QLatin1Char('/') + relative;

        TSingleInstance first(folder);
        QCOMPARE(first.Listen(), TSingleInstance::TListenResult::Unavailable);
        QVERIFY2(first.ErrorString().contains(root.path()), qPrintable(first.ErrorString()));
        // The lock, once taken, still settles which copy runs.
        TSingleInstance second(folder);
        QCOMPARE(second.Listen(),
                 lockHeld ? TSingleInstance::TListenResult::AnotherCopy : TSingleInstance::TListenResult::Unavailable);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
