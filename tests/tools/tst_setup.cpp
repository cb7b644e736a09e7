// tools/setup on a machine where packages are missing and the user is not
// root: how it gets root's help. Every command it could reach is a stand-in
// (the search path holds nothing else), so nothing is installed and no
// password is asked for real.

#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::ReadBytes;
using testsupport::WriteExecutable;

const QString Setup = QStringLiteral(PULSIM_SETUP);

// A stand-in that records how it was called and fails, so that the script
// stops right after asking for root.
const QByteArray Recorder = "#!/bin/sh\n"
                            "printf '%s\\n' \"${0##*/}\" \"$@\" >> \"$FAKE_LOG\"\n"
                            "exit 1\n";

} // namespace

class TestSetup final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gettingRoot_data()
    {
        QTest::addColumn<bool>("sudo");
        QTest::addColumn<bool>("su");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("shown"); // on standard error
        QTest::addRow("sudo when there is one")
            << true << true << true
            << QStringList{QStringLiteral("sudo"), QStringLiteral("sh"), QStringLiteral("-c"), Install()} << QString();
        QTest::addRow("su asks for root's password")
            << false << true << true << QStringList{QStringLiteral("su"), QStringLiteral("-c"), Install()} << QString();
        QTest::addRow("no terminal: the exact command is shown")
            << false << true << false << QStringList() << QStringLiteral("    su -c '%1'\n").arg(Install());
        QTest::addRow("neither sudo nor su")
            << false << false << true << QStringList() << QStringLiteral("    su -c '%1'\n").arg(Install());
    }

    void gettingRoot()
    {
        QFETCH(bool, sudo);
        QFETCH(bool, su);
        QFETCH(bool, terminal);
        QFETCH(QStringList, calls);
        QFETCH(QString, shown);
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (terminal && script.isEmpty())
            QSKIP("needs script (util-linux) to give the setup a terminal");

        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("calls.log"));
        // The real tools the script needs before it asks for root...
        for (const char* real : {"bash", "dirname", "grep", "sh"}) {
            const QString path = QStandardPaths::findExecutable(QLatin1String(real));
            QVERIFY2(!path.isEmpty(), real);
            QVERIFY(QFile::link(path, bin.filePath(QLatin1String(real))));
        }
        // ...an account that is not root, a system where nothing is installed...
        QVERIFY(WriteExecutable(bin.filePath(QStringLiteral("id")), "#!/bin/sh\necho 1000\n"));
        QVERIFY(WriteExecutable(bin.filePath(QStringLiteral("dpkg-query")), "#!/bin/sh\nexit 1\n"));
        // ...and the ways to root this row offers.
        if (sudo)
            QVERIFY(WriteExecutable(bin.filePath(QStringLiteral("sudo")), Recorder));
        if (su)
            QVERIFY(WriteExecutable(bin.filePath(QStringLiteral("su")), Recorder));

        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), bin.path());
        env.insert(QStringLiteral("FAKE_LOG"), log);
        QProcess setup;
        setup.setProcessEnvironment(env);
        if (terminal) {
            // script gives the setup a terminal of its own; its standard
            // error ends up in the output along with the rest.
            setup.start(script, {QStringLiteral("-qec"), Setup + QStringLiteral(" test"), QStringLiteral("/dev/null")});
        } else {
            setup.start(Setup, {QStringLiteral("test")});
        }
        setup.closeWriteChannel();
        QVERIFY(setup.waitForFinished(30000));
        const QByteArray out = setup.readAllStandardOutput() + setup.readAllStandardError();
        QVERIFY2(setup.exitCode() != 0, out.constData()); // it stops, never builds
        QCOMPARE(QString::fromUtf8(ReadBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), calls);
        if (!shown.isEmpty())
            QVERIFY2(QString::fromUtf8(out).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(shown),
                     out.constData());
    }

private:
    // What the setup asks root to run: every package it lists is missing here.
    static QString Install()
    {
        const QString text = QString::fromUtf8(ReadBytes(Setup));
        const qsizetype begin = text.indexOf(QStringLiteral("packages=(")) + 10;
        const qsizetype end = text.indexOf(QStringLiteral("\n)"), begin);
        QStringList packages;
        for (const QString& line : text.mid(begin, end - begin).split(QLatin1Char('\n'))) {
            const QString code = line.section(QLatin1Char('#'), 0, 0).simplified();
            if (!code.isEmpty())
                packages << code.split(QLatin1Char(' '));
        }
        return QStringLiteral("apt-get update && env DEBIAN_FRONTEND=noninteractive apt-get install -y "
                              "--no-install-recommends ") +
               packages.join(QLatin1Char(' '));
    }
};

QTEST_GUILESS_MAIN(TestSetup)

#include "tst_setup.moc"
