// The Debian package as a user receives it: built by cpack from this build
// tree into a temporary folder, unpacked there with dpkg-deb (never
// installed on this machine), and its maintainer scripts run against
// recording stand-ins for the commands they call.

#include "tests/support/TestFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::ReadBytes;

// These values are compiled into the test from the build's definitions.
const QString Version = QStringLiteral(PULSIM_VERSION);
const QString AppStreamId = QStringLiteral(PULSIM_APPSTREAM_ID);
const QString SourceDir = QStringLiteral(PULSIM_SOURCE_DIR);

// Result of one command: exitCode stays -1 when the command timed out or did not exit normally,
// and out holds its merged output.
struct TRun {
    int exitCode = -1;
    QByteArray out;
};

// An empty env leaves the process with the test's own environment; a given one replaces it whole.
TRun Run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess process;
    // Standard error goes into the same buffer, so out shows everything the command printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    // A command still running after 120 s is killed and reported as -1, with whatever output it
    // gave.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAll()};
    }
    // A crash counts as -1, so no caller mistakes it for a code of its own.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// Eight PNG paths, one for each size, such as usr/share/icons/hicolor/16x16/apps/pulsim.png for
// size 16.
QStringList IconFiles()
{
    QStringList files;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/pulsim.png").arg(size);
    return files;
}

} // namespace

class TestPackage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other test: builds the package and unpacks it, so each later test
    // reads from m_root, m_control or m_deb.
    void initTestCase()
    {
        // A skip here skips the whole class, since every test needs the unpacked package.
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "readelf"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (tools/setup installs it)").arg(QLatin1String(tool))));
        }
        QVERIFY(m_work.isValid());
        // -B puts cpack's output under out in the temporary folder, away from the build tree.
        const TRun cpack =
            Run(QStringLiteral(PULSIM_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(PULSIM_CPACK_CONFIG), QStringLiteral("-B"), m_work.filePath(QStringLiteral("out"))});
        QVERIFY2(cpack.exitCode == 0, cpack.out.constData());
        // cpack's file name is built from the version, so a version mismatch shows here as a
        // missing file.
        m_deb = m_work.filePath(QStringLiteral("out/pulsim_%1_amd64.deb").arg(Version));
        QVERIFY2(QFileInfo::exists(m_deb), cpack.out.constData());
        m_root = m_work.filePath(QStringLiteral("root"));
        m_control = m_work.filePath(QStringLiteral("control"));
        // -x unpacks the installed files into root; -e puts the control files, maintainer scripts
        // included, into control.
        QCOMPARE(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root}).exitCode, 0);
        QCOMPARE(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_deb, m_control}).exitCode, 0);
    }

    // Exactly these files: nothing missing, nothing stray, and nothing at
    // all in the data folder, which belongs to the users once made.
    void files()
    {
        // The list is sorted before the compare, so the order written here does not matter.
        QStringList expected{
            QStringLiteral("usr/bin/pulsim"),
            QStringLiteral("usr/share/pulsim/Dados/Config.cds"),
            QStringLiteral("usr/share/pulsim/Dados/Tarifas.cds"),
            QStringLiteral("usr/share/pulsim/Ajuda/Pulsim.html"),
            QStringLiteral("usr/share/applications/pulsim.desktop"),
            QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppStreamId),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/pulsim.svg"),
            QStringLiteral("usr/share/man/man1/pulsim.1.gz"),
            QStringLiteral("usr/share/doc/pulsim/changelog.gz"),
            QStringLiteral("usr/share/doc/pulsim/copyright"),
            QStringLiteral("usr/share/lintian/overrides/pulsim"),
        };
        expected << IconFiles();
        expected.sort();
        QStringList found;
        const QDir root(m_root);
        // Hidden and System make dot files and special files count, so no stray file escapes the
        // compare.
        QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << root.relativeFilePath(it.next());
        found.sort();
        QCOMPARE(found, expected);
        // Only the program may be executable; any other file with an execute bit fails.
        for (const QString& file : found) {
            const bool program = file == QLatin1String("usr/bin/pulsim");
            QCOMPARE(QFileInfo(root.filePath(file)).isExecutable(), program);
        }
    }

    void shippedAsInTheSources_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("source");
        QTest::addRow("settings") << "usr/share/pulsim/Dados/Config.cds"
                                  << "resources/Dados/Config.cds";
        QTest::addRow("tariffs") << "usr/share/pulsim/Dados/Tarifas.cds"
                                 << "resources/Dados/Tarifas.cds";
        QTest::addRow("help") << "usr/share/pulsim/Ajuda/Pulsim.html"
                              << "resources/Ajuda/Pulsim.html";
        QTest::addRow("desktop entry") << "usr/share/applications/pulsim.desktop"
                                       << "resources/pulsim.desktop";
        QTest::addRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/pulsim.svg"
                                       << "resources/icons/pulsim.svg";
        // mid(16) drops the 16 characters of "usr/share/icons/", so the 16x16 PNG is compared with
        // resources/icons/hicolor/16x16/apps/pulsim.png.
        for (const QString& icon : IconFiles())
            QTest::addRow("%s", qPrintable(icon)) << icon << QStringLiteral("resources/icons/") + icon.mid(16);
    }

    void shippedAsInTheSources()
    {
        QFETCH(QString, installed);
        QFETCH(QString, source);
        const QByteArray expected = ReadBytes(SourceDir + QLatin1Char('/') + source);
        // The source must have content, so two empty reads cannot pass as equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ReadBytes(m_root + QLatin1Char('/') + installed), expected);
    }

    void desktopEntryValidates()
    {
        const QString entry = m_root + QStringLiteral("/usr/share/applications/pulsim.desktop");
        const TRun validate = Run(QStringLiteral("desktop-file-validate"), {entry});
        QCOMPARE(validate.exitCode, 0);
        QCOMPARE(validate.out, QByteArray()); // not even a hint
        const QByteArray text = ReadBytes(entry);
        // The newlines on both sides make each check match a whole line, not part of a longer
        // value.
        QVERIFY(text.contains("\nIcon=pulsim\n"));
        QVERIFY(text.contains("\nExec=pulsim\n"));
    }

    void metainfoValidates()
    {
        const QString metainfo = m_root + QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(AppStreamId);
        const TRun validate =
            Run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        // The validator's output is printed on failure to show why.
        QVERIFY2(validate.exitCode == 0, validate.out.constData());
        const QByteArray text = ReadBytes(metainfo);
        QVERIFY(text.contains(QByteArray("<id>" + AppStreamId.toUtf8() + "</id>")));
        QVERIFY(text.contains(QByteArray("<release version=\"" + Version.toUtf8() + "\"")));
        QVERIFY(text.contains("<launchable type=\"desktop-id\">pulsim.desktop</launchable>"));
    }

    void dependencies_data()
    {
        QTest::addColumn<QString>("package");
        // Seen in the libraries linked...
        for (const char* name :
             {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6printsupport6", "libc6"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
        // ...and what no library shows: plugins, translations, addgroup.
        for (const char* name : {"qt6-qpa-plugins", "libqt6svg6", "qt6-translations-l10n", "adduser"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
    }

    void dependencies()
    {
        QFETCH(QString, package);
        // -f prints only the Depends field of the package's control data.
        const TRun depends = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")});
        QCOMPARE(depends.exitCode, 0);
        // The name must stand at the start or after ", " and be followed by " (", "," or the end:
        // "libc6 (>= 2.34)" matches libc6, while "libc6-dev" does not.
        const QRegularExpression named(QStringLiteral("(^|, )%1( \\(|,|$)").arg(QRegularExpression::escape(package)));
        QVERIFY2(named.match(QString::fromUtf8(depends.out.trimmed())).hasMatch(), depends.out.constData());
    }

    void programIsStripped()
    {
        // -S lists the section headers and -W keeps each on one unwrapped line.
        const TRun sections = Run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"),
                                                              m_root + QStringLiteral("/usr/bin/pulsim")});
        QCOMPARE(sections.exitCode, 0);
        QVERIFY(!sections.out.contains(".debug_info"));
        QVERIFY(!sections.out.contains(".symtab"));
    }

    void maintainerScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("groupExists");
        QTest::addColumn<bool>("overridden"); // an administrator's dpkg-statoverride
        QTest::addColumn<QStringList>("calls");
        const QStringList lookups{QStringLiteral("getent group pulsim"),
                                  QStringLiteral("dpkg-statoverride --list /var/lib/pulsim")};
        const QStringList owner{QStringLiteral("chown root:pulsim /var/lib/pulsim"),
                                QStringLiteral("chmod 2775 /var/lib/pulsim")};
        // The group is missing, so addgroup must be called between the two lookups before the
        // owner and mode are set.
        QTest::addRow("first install") << "postinst" << QStringList{QStringLiteral("configure")} << false << false
                                       << QStringList{lookups.at(0), QStringLiteral("addgroup --system pulsim"),
                                                      lookups.at(1)} +
                                              owner;
        QTest::addRow("upgrade, group already there")
            << "postinst" << QStringList{QStringLiteral("configure"), QStringLiteral("0.9.0")} << true << false
            << lookups + owner;
        // With an override in place, the owner and mode are left as the administrator set them:
        // only the lookups run.
        QTest::addRow("administrator's own permissions hold")
            << "postinst" << QStringList{QStringLiteral("configure"), QStringLiteral("0.9.0")} << true << true
            << lookups;
        QTest::addRow("an aborted upgrade does nothing")
            << "postinst" << QStringList{QStringLiteral("abort-upgrade"), QStringLiteral("1.1.0")} << true << false
            << QStringList();
        QTest::addRow("remove keeps every file")
            << "postrm" << QStringList{QStringLiteral("remove")} << true << false << QStringList();
        QTest::addRow("upgrade keeps every file")
            << "postrm" << QStringList{QStringLiteral("upgrade"), Version} << true << false << QStringList();
        QTest::addRow("purge removes only the help copy")
            << "postrm" << QStringList{QStringLiteral("purge")} << true << false
            << QStringList{QStringLiteral("rm -f /var/lib/pulsim/Ajuda/Pulsim.html")};
    }

    // Every command a script calls is a recording stand-in found first on
    // its PATH (nothing else is there), so the machine is never changed.
    // Folders are made or removed only where the machine has them, which is
    // no business of the test: those calls are checked for their form alone.
    void maintainerScripts()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QFETCH(bool, groupExists);
        QFETCH(bool, overridden);
        QFETCH(QStringList, calls);
        QTemporaryDir fakes;
        const QString log = fakes.filePath(QStringLiteral("calls.log"));
        const QByteArray standIn = "#!/bin/sh\n"
                                   "echo \"${0##*/} $*\" >> \"$FAKE_LOG\"\n"
                                   "case \"${0##*/}\" in\n"
                                   "getent) exit \"$FAKE_GROUP_RC\" ;;\n"
                                   "dpkg-statoverride) exit \"$FAKE_OVERRIDE_RC\" ;;\n"
                                   "esac\n";
        for (const char* name : {"getent", "addgroup", "mkdir", "chown", "chmod", "dpkg-statoverride", "rm", "rmdir"}) {
            const QString path = fakes.filePath(QLatin1String(name));
            QVERIFY(testsupport::WriteExecutable(path, standIn));
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), fakes.path());
        env.insert(QStringLiteral("FAKE_LOG"), log);
        // 2 is getent's exit code for a key it did not find.
        env.insert(QStringLiteral("FAKE_GROUP_RC"), groupExists ? QStringLiteral("0") : QStringLiteral("2"));
        env.insert(QStringLiteral("FAKE_OVERRIDE_RC"), overridden ? QStringLiteral("0") : QStringLiteral("1"));
        const TRun run = Run(QStringLiteral("/bin/sh"), QStringList{m_control + QLatin1Char('/') + script} + args, env);
        QVERIFY2(run.exitCode == 0, run.out.constData());

        QStringList called = QString::fromUtf8(ReadBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Walked from the end, so removeAt never shifts an entry not yet checked.
        for (qsizetype i = called.size() - 1; i >= 0; --i) {
            const QString& call = called.at(i);
            if (call.startsWith(QLatin1String("mkdir ")) || call.startsWith(QLatin1String("rmdir "))) {
                const bool wellFormed =
                    call == QLatin1String("mkdir -p /var/lib/pulsim") ||
                    call.startsWith(QLatin1String("rmdir --ignore-fail-on-non-empty /var/lib/pulsim"));
                QVERIFY2(wellFormed, qPrintable(call));
                called.removeAt(i);
            }
        }
        // What is left must match the expected calls in order and number.
        QCOMPARE(called, calls);
    }

private:
    // Holds the package, the unpacked tree and the control files for all tests, and removes them
    // when the test object is destroyed.
    QTemporaryDir m_work;
    QString m_deb;
    QString m_root;
    QString m_control;
};

QTEST_GUILESS_MAIN(TestPackage)

#include "tst_package.moc"
