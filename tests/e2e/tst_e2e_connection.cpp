#include "tests/e2e/AccessRecords.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ShiftedClock.h"

#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace e2e;

namespace {

QString AccountName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// A folder in which files can be created but none replaced or removed, as
// long as this lives: every save into it fails half-way, leaving its
// temporary file behind for the test to see. Root is bound by the flag too.
class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        m_ok = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0 &&
               ::ioctl(m_fd, FS_IOC_SETFLAGS, &(flags |= FS_APPEND_FL)) == 0;
    }
    ~AppendOnlyFolder()
    {
        Release();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_ok; }
    void Release()
    {
        int flags = 0;
        if (m_ok && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        m_ok = false;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

} // namespace

// The program on a real point-to-point link: a ppp0 interface comes up in a
// network namespace of the test's own, stays a while and goes down. The
// program runs on a faster clock (and cannot set the machine's), so a call
// of a minute takes seconds.
class TestConnection final : public QObject {
    Q_OBJECT

private:
    // A program started in the namespace that has seen the line come up.
    struct Connected {
        std::unique_ptr<QProcess> program;
        QByteArray log;
        ShiftedClock clock;
        double inicio = 0;     // the record's start, on the program's clock
        double writtenEnd = 0; // its end as last written, on the program's clock
        QDateTime writtenAt;   // when that was written, for real
    };

    // Why the machine cannot host the run (with the reason to skip), or empty.
    static QString Missing(const ShiftedClock& clock)
    {
        const QString missing = NetworkNamespace::Missing();
        return missing.isEmpty() ? ProgramRun::Missing({{}, clock, true}) : missing;
    }

    // Starts the program (one pulse R$ 0,11, `minutosPulso` minutes per
    // pulse, no summary at the end), brings ppp0 up and waits until the
    // program has recorded the connection.
    static void Connect(ProgramRun& run, NetworkNamespace& ns, const ShiftedClock& clock, int minutosPulso,
                        Connected& c)
    {
        run.WriteConfig({{"TarifaSelecionada", 0.11}, {"MinutosPulso", minutosPulso}, {"InformarGastos", false}});
        if (QTest::currentTestFailed())
            return;
        c.clock = clock;
        c.program = run.Start({ns.Exec(), clock, true});
        QVERIFY2(run.WaitUntilRunning(), "the program never came up");
        QVERIFY2(ns.LineUp(), "could not bring ppp0 up");
        QVERIFY2(ProgramRun::WaitForLog(*c.program, c.log, "connection began"), c.log.constData());
        ReadRecord(run, c);
    }

    // The record as last written and the moment it was written (the file's
    // modification time, which the shifted clock does not touch).
    static void ReadRecord(const ProgramRun& run, Connected& c)
    {
        const QString file = run.DataFile(QStringLiteral("Acessos.cds"));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QDateTime before = QFileInfo(file).lastModified();
            const QJsonArray rows = run.AccessRows();
            if (rows.size() == 1 && QFileInfo(file).lastModified() == before) {
                const Access written = ReadAccess(rows.at(0).toArray());
                c.inicio = written.inicio;
                c.writtenEnd = written.fim;
                c.writtenAt = before;
                return;
            }
            QTest::qWait(10);
        }
        QFAIL("the access record was never written in one piece");
    }

    // How long the connection has lasted on the program's clock, in seconds,
    // counted as its record counts it (from the start it recorded).
    static double ConnectionSeconds(const Connected& c)
    {
        const qint64 since = c.writtenAt.msecsTo(QDateTime::currentDateTime());
        return (c.writtenEnd - c.inicio) * 86400.0 + c.clock.Seconds(since);
    }

    // Keeps the line up until it has been up `seconds` on the program's
    // clock since the program saw it (its record starts 5 s before that),
    // takes it down, waits for the program to close the record and ends it.
    static void HoldAndHangUp(NetworkNamespace& ns, Connected& c, double seconds)
    {
        const int realMs = int(seconds * 1000 / c.clock.speed);
        QTRY_VERIFY_WITH_TIMEOUT(ConnectionSeconds(c) >= 5 + seconds, realMs + 10000);
        ns.LineDown();
        QVERIFY2(ProgramRun::WaitForLog(*c.program, c.log, "connection ended"), c.log.constData());
        QVERIFY(ProgramRun::Terminate(*c.program));
        QCOMPARE(c.program->exitStatus(), QProcess::NormalExit);
    }

    // Runs one whole connection and answers the accesses written.
    static void Connection(ProgramRun& run, const ShiftedClock& clock, int minutosPulso, double seconds,
                           QList<Access>& accesses)
    {
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        Connected c;
        Connect(run, ns, clock, minutosPulso, c);
        if (QTest::currentTestFailed())
            return;
        HoldAndHangUp(ns, c, seconds);
        if (QTest::currentTestFailed())
            return;
        accesses = ReadAccesses(run);
    }

private Q_SLOTS:
    void connectionBecomesOnePricedRecord()
    {
        // Today's date and hour: a short call costs its first pulse whenever it is made.
        const ShiftedClock clock = ShiftedClock::Faster(4);
        if (const QString missing = Missing(clock); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // A call of some 20 s.
        ProgramRun run;
        QList<Access> accesses;
        Connection(run, clock, 4, 19, accesses);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(accesses.size(), 1);
        const Access& a = accesses.at(0);
        QCOMPARE(a.usuario, AccountName().left(30));
        const double seconds = a.duracao * 86400;
        QVERIFY2(seconds > 23 && seconds < 30, qPrintable(QString::number(seconds)));
        QVERIFY(a.EndMinusStartIsDuration());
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

    // A call of some 70 s with one minute per pulse.
    void pulsesFollowTheHour()
    {
        QFETCH(QString, fakeStart);
        QFETCH(int, pulsos);
        QFETCH(double, economia);
        const ShiftedClock clock = ShiftedClock::At(fakeStart, 10);
        if (const QString missing = Missing(clock); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        ProgramRun run;
        QList<Access> accesses;
        Connection(run, clock, 1, 70, accesses);
        if (QTest::currentTestFailed())
            return;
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

    // A refresh of the record that could not be saved (the folder refused
    // it) is not lost: the program writes it on its way out.
    void unsavedRefreshIsWrittenOnTheWayOut()
    {
        const ShiftedClock clock = ShiftedClock::Faster(5);
        if (const QString missing = Missing(clock); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        ProgramRun run;
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        Connected c;
        Connect(run, ns, clock, 4, c);
        if (QTest::currentTestFailed())
            return;
        const double recorded = (c.writtenEnd - c.inicio) * 86400;
        QVERIFY2(recorded < 10, qPrintable(QString::number(recorded)));

        const QString folder = run.ProgramFolder() + QStringLiteral("/Dados");
        const QStringList tables = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        AppendOnlyFolder refusing(folder);
        if (!refusing.Ok())
            QSKIP("needs a file system that can make a folder append-only (the test folder's cannot)");
        // The refresh 15 s into the call tries to save and leaves its
        // temporary file behind.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files | QDir::Hidden) != tables, 30000);
        QCOMPARE(c.program->state(), QProcess::Running);
        refusing.Release();

        QVERIFY(ProgramRun::Terminate(*c.program));
        QCOMPARE(c.program->exitStatus(), QProcess::NormalExit);
        const QList<Access> accesses = ReadAccesses(run);
        QCOMPARE(accesses.size(), 1);
        // The refresh some 15 polls in, not the record of the call's start.
        const double written = accesses.at(0).duracao * 86400;
        QVERIFY2(written > recorded + 10, qPrintable(QString::number(written)));
        QVERIFY(accesses.at(0).EndMinusStartIsDuration());
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_e2e_connection.moc"
