#include "tests/e2e/ProgramRun.h"
#include "tests/support/NetworkNamespace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <cstring>
#include <pwd.h>
#include <unistd.h>

using testsupport::CannotHostLink;
using testsupport::NetworkNamespace;

namespace {

QString AccountName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The library that shifts a program's clock (Debian's faketime package).
QString FaketimeLibrary()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString candidate = lib.filePath(arch + QStringLiteral("/faketime/libfaketime.so.1"));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    const QString plain = QStringLiteral("/usr/lib/faketime/libfaketime.so.1");
    return QFileInfo::exists(plain) ? plain : QString();
}

// One access of Acessos.cds as written.
struct Access {
    QString usuario;
    double inicio = 0, fim = 0, custo = 0, economia = 0, duracao = 0;
    int pulsos = 0;
};

Access ReadAccess(const QJsonArray& row)
{
    return {row.at(7).toString(), row.at(1).toDouble(), row.at(2).toDouble(), row.at(3).toDouble(),
            row.at(4).toDouble(), row.at(5).toDouble(), row.at(6).toInt()};
}

} // namespace

// The program on a real point-to-point link: a ppp0 interface comes up in a
// network namespace of the test's own, stays a while and goes down.
class TestConnection final : public QObject {
    Q_OBJECT

private:
    // Skips (with the reason) where the machine cannot host the link.
    bool CanRun(bool needsFaketime)
    {
        if (const QString reason = CannotHostLink(); !reason.isEmpty()) {
            QTest::qSkip(qPrintable(reason), __FILE__, __LINE__);
            return false;
        }
        if (needsFaketime && FaketimeLibrary().isEmpty()) {
            QTest::qSkip("needs libfaketime (package faketime) to place the run at a chosen hour", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // Starts the program in the namespace (at `fakeStart` when given), holds
    // the line up for `seconds` after the program saw it, and ends it.
    QList<Access> Connection(ProgramRun& run, NetworkNamespace& ns, int seconds, const QString& fakeStart = {})
    {
        // The shifted clock is preloaded straight into the program (not run
        // under the faketime wrapper, which would stand between the test and
        // the program and keep the termination signal from reaching it).
        QStringList wrapper = ns.Exec();
        if (!fakeStart.isEmpty())
            wrapper << QStringLiteral("env") << QStringLiteral("LD_PRELOAD=") + FaketimeLibrary()
                    << QStringLiteral("FAKETIME=@") + fakeStart << QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1");
        auto program = run.Start(wrapper);
        [&] { QVERIFY2(run.WaitUntilRunning(), "the program never came up"); }();
        QByteArray log;
        [&] { QVERIFY2(ns.LineUp(), "could not bring ppp0 up"); }();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((log += program->readAllStandardError()).contains("connection began"), 10000);
        }();
        QTest::qWait(seconds * 1000);
        ns.LineDown();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((log += program->readAllStandardError()).contains("connection ended"), 10000);
        }();
        [&] { QVERIFY(ProgramRun::Terminate(*program)); }();
        QList<Access> accesses;
        for (const QJsonValue& row : run.AccessRows())
            accesses << ReadAccess(row.toArray());
        return accesses;
    }

private Q_SLOTS:
    void connectionBecomesOnePricedRecord()
    {
        if (!CanRun(false))
            return;
        ProgramRun run;
        run.WriteConfig({{"TarifaSelecionada", 0.11}, {"MinutosPulso", 4}, {"InformarGastos", false}});
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        const QList<Access> accesses = Connection(run, ns, 20);
        QCOMPARE(accesses.size(), 1);
        const Access& a = accesses.at(0);
        QCOMPARE(a.usuario, AccountName().left(30));
        const double seconds = a.duracao * 86400;
        QVERIFY2(seconds > 23 && seconds < 30, qPrintable(QString::number(seconds)));
        QVERIFY(std::fabs((a.fim - a.inicio) - a.duracao) * 86400 < 0.01);
        QCOMPARE(a.pulsos, 1);
        QCOMPARE(a.custo, 0.11);
        QCOMPARE(a.economia, 0.0);
    }

    void pulsesFollowTheHour_data()
    {
        QTest::addColumn<QString>("fakeStart");
        QTest::addColumn<int>("pulsos");
        QTest::addColumn<double>("economia");
        QTest::addRow("weekday 14:00, multi-pulse") << "2024-03-04 14:00:00" << 2 << 0.0;
        QTest::addRow("weekday 03:00, reduced rate") << "2024-03-05 03:00:00" << 1 << 0.11;
    }

    void pulsesFollowTheHour()
    {
        QFETCH(QString, fakeStart);
        QFETCH(int, pulsos);
        QFETCH(double, economia);
        if (!CanRun(true))
            return;
        ProgramRun run;
        run.WriteConfig({{"TarifaSelecionada", 0.11}, {"MinutosPulso", 1}, {"InformarGastos", false}});
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        const QList<Access> accesses = Connection(run, ns, 70, fakeStart);
        QCOMPARE(accesses.size(), 1);
        const Access& a = accesses.at(0);
        const double seconds = a.duracao * 86400;
        QVERIFY2(seconds > 70 && seconds < 110, qPrintable(QString::number(seconds)));
        // The record's start is on the shifted clock, a few seconds from its start.
        const QDateTime started = ToQDateTimeOf(a.inicio);
        const QDateTime shifted = QDateTime::fromString(fakeStart, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(std::abs(started.secsTo(shifted)) < 60, qPrintable(started.toString()));
        QCOMPARE(a.pulsos, pulsos);
        QCOMPARE(a.custo, 0.11 * pulsos);
        QCOMPARE(a.economia, economia);
    }

private:
    static QDateTime ToQDateTimeOf(double days)
    {
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--hold-tun") == 0)
        return testsupport::HoldTun(argc, argv);
    QCoreApplication app(argc, argv);
    TestConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_connection.moc"
