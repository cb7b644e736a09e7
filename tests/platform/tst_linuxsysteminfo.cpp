/*
 * Table-driven tests for the pure helpers behind LinuxSystemInfo: kernel release major and minor,
 * patch level, the os-release name, UTF-8 truncation and the choice of user name. A final case
 * compares LinuxSystemInfo with what this machine reports through uname, /etc/os-release and the
 * account database. That case uses the same helpers as the reference, so it checks that the class
 * wires them to the real sources.
 */
#include "platform/linux/LinuxSystemInfo.h"

#include <QFile>
#include <QTest>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

class TestLinuxSystemInfo final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseKernelRelease_data();
    void parseKernelRelease();
    void parseKernelPatchLevel_data();
    void parseKernelPatchLevel();
    void parseOsReleaseName_data();
    void parseOsReleaseName();
    void truncateUtf8_data();
    void truncateUtf8();
    void chooseUserName_data();
    void chooseUserName();
    void readsThisMachine();
};

// Expected: the release must start with digits, a dot, then digits, each fitting in an int.
// Anything after the minor's digits is ignored, so "6.18.44-fc-v1523" gives 6 and 18. Any failure
// gives false, with both outputs 0.
void TestLinuxSystemInfo::parseKernelRelease_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");

    QTest::addRow("Debian kernel") << "6.1.0-18-amd64" << true << 6 << 1;
    QTest::addRow("two-digit minor") << "5.15.0-91-generic" << true << 5 << 15;
    QTest::addRow("major and minor only") << "4.9" << true << 4 << 9;
    QTest::addRow("release candidate") << "6.8-rc3" << true << 6 << 8;
    QTest::addRow("local suffix on the minor") << "6.18.44-fc-v1523" << true << 6 << 18;
    QTest::addRow("major alone") << "6" << false << 0 << 0;
    QTest::addRow("dot without minor") << "6." << false << 0 << 0;
    QTest::addRow("minor not a number") << "6.x" << false << 0 << 0;
    QTest::addRow("starts with a dot") << ".1" << false << 0 << 0;
    QTest::addRow("negative") << "-6.1" << false << 0 << 0;
    QTest::addRow("leading space") << " 6.1" << false << 0 << 0;
    QTest::addRow("empty") << "" << false << 0 << 0;
    QTest::addRow("words") << "unknown" << false << 0 << 0;
    QTest::addRow("major too big") << "99999999999.1" << false << 0 << 0;
    QTest::addRow("minor too big") << "6.99999999999" << false << 0 << 0;
}

void TestLinuxSystemInfo::parseKernelRelease()
{
    QFETCH(QString, release);
    QFETCH(bool, parsed);
    QFETCH(int, major);
    QFETCH(int, minor);
    // Seeded with -1, so rows expecting 0 prove the parser writes 0 on failure rather than leaving
    // the outputs alone.
    int gotMajor = -1, gotMinor = -1;
    QCOMPARE(platform::ParseKernelRelease(release.toStdString(), gotMajor, gotMinor), parsed);
    QCOMPARE(gotMajor, major);
    QCOMPARE(gotMinor, minor);
}

void TestLinuxSystemInfo::parseKernelPatchLevel_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("patch");

    // The patch level is the third dot-separated number, or 0 when it is missing, not a number or
    // too big. "6.1.0-18-amd64" gives 0 because its third number is 0.
    QTest::addRow("Debian package version") << "6.1.76-1" << 76;
    QTest::addRow("Debian kernel ABI name") << "6.1.0-18-amd64" << 0;
    QTest::addRow("plain three numbers") << "5.15.133" << 133;
    QTest::addRow("fourth number ignored") << "4.4.302.1" << 302;
    QTest::addRow("two numbers only") << "4.9" << 0;
    QTest::addRow("release candidate") << "6.8-rc3" << 0;
    QTest::addRow("dot without a number") << "6.1.x" << 0;
    QTest::addRow("patch too big") << "6.1.99999999999" << 0;
    QTest::addRow("not a release") << "unknown" << 0;
}

void TestLinuxSystemInfo::parseKernelPatchLevel()
{
    QFETCH(QString, release);
    QFETCH(int, patch);
    QCOMPARE(platform::ParseKernelPatchLevel(release.toStdString()), patch);
}

void TestLinuxSystemInfo::parseOsReleaseName_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("name");

    // Expected: PRETTY_NAME wins over NAME whichever comes first. Single or double quotes are
    // removed and backslash escapes are undone. Only exact keys count, so commented lines and
    // similar keys are skipped. With neither key the result is empty.
    QTest::addRow("Debian 12") << QByteArray(
                                      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                      "VERSION_ID=\"12\"\nID=debian\n")
                               << "Debian GNU/Linux 12 (bookworm)";
    QTest::addRow("NAME without PRETTY_NAME") << QByteArray("NAME=Fedora\nVERSION_ID=40\n") << "Fedora";
    QTest::addRow("PRETTY_NAME after NAME")
        << QByteArray("NAME=Ubuntu\nPRETTY_NAME='Ubuntu 24.04 LTS'\n") << "Ubuntu 24.04 LTS";
    QTest::addRow("escaped quote") << QByteArray("PRETTY_NAME=\"Meu \\\"Linux\\\" 1.0\"\n") << "Meu \"Linux\" 1.0";
    QTest::addRow("similar keys are not the name")
        << QByteArray("PRETTY_NAME_EXTRA=x\nCPE_NAME=\"cpe:/o:debian\"\n# PRETTY_NAME=comentario\n") << "";
    QTest::addRow("no final line break") << QByteArray("PRETTY_NAME=\"Arch Linux\"") << "Arch Linux";
    QTest::addRow("empty file") << QByteArray() << "";
}

void TestLinuxSystemInfo::parseOsReleaseName()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(platform::ParseOsReleaseName(contents.toStdString())), name);
}

void TestLinuxSystemInfo::truncateUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("expected");

    // The result is at most maxBytes long and never ends inside a multibyte character. For
    // example, with 126 'a' bytes and then "é" against a limit of 127, "é" would take bytes 127
    // and 128, so it is dropped and 126 bytes remain.
    QTest::addRow("short text kept") << QByteArray("maria") << 127 << QByteArray("maria");
    QTest::addRow("exactly the limit") << QByteArray(127, 'a') << 127 << QByteArray(127, 'a');
    QTest::addRow("ASCII cut at the limit") << QByteArray(200, 'a') << 127 << QByteArray(127, 'a');
    // "é" is two bytes: with 126 ASCII bytes before it, it would straddle the limit.
    QTest::addRow("two-byte character straddling")
        << QByteArray(126, 'a') + "\xc3\xa9" + "b" << 127 << QByteArray(126, 'a');
    QTest::addRow("two-byte character just fitting")
        << QByteArray(125, 'a') + "\xc3\xa9" + "b" << 127 << QByteArray(125, 'a') + "\xc3\xa9";
    // A four-byte character starting 1, 2 and 3 bytes before the limit.
    for (int before = 1; before <= 3; ++before) {
        QTest::addRow("four-byte character %d bytes before the limit", before)
            << QByteArray(127 - before, 'a') + "\xf0\x9f\x98\x80" + "z" << 127 << QByteArray(127 - before, 'a');
    }
    // Six bytes against a limit of 5: the third two-byte character would straddle the limit, so 4
    // bytes remain.
    QTest::addRow("all multibyte") << QByteArray("\xc3\xa7\xc3\xa7\xc3\xa7") << 5 << QByteArray("\xc3\xa7\xc3\xa7");
    // Continuation bytes with no lead byte are simply cut at the limit.
    QTest::addRow("not UTF-8: long run of continuation bytes") << QByteArray(10, '\x80') << 5 << QByteArray(5, '\x80');
    QTest::addRow("limit zero") << QByteArray("abc") << 0 << QByteArray();
}

void TestLinuxSystemInfo::truncateUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(int, maxBytes);
    QFETCH(QByteArray, expected);
    const std::string result = platform::TruncateUtf8(text.toStdString(), std::size_t(maxBytes));
    QCOMPARE(QByteArray::fromStdString(result), expected);
}

void TestLinuxSystemInfo::chooseUserName_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("user");    // "<null>" for unset
    QTest::addColumn<QByteArray>("logname"); // "<null>" for unset
    QTest::addColumn<QByteArray>("expected");

    // Expected order: account name, then USER, then LOGNAME, with an empty value treated like an
    // unset one. The result is cut to 127 bytes. For example, the long account name is 120 ASCII
    // bytes plus four two-byte characters, 128 bytes. The fourth character would straddle the
    // limit, so 126 bytes remain.
    QTest::addRow("account name wins") << QByteArray("joao") << QByteArray("maria") << QByteArray("ana")
                                       << QByteArray("joao");
    QTest::addRow("USER without account")
        << QByteArray() << QByteArray("maria") << QByteArray("ana") << QByteArray("maria");
    QTest::addRow("empty USER falls to LOGNAME")
        << QByteArray() << QByteArray("") << QByteArray("ana") << QByteArray("ana");
    QTest::addRow("unset USER falls to LOGNAME")
        << QByteArray() << QByteArray("<null>") << QByteArray("ana") << QByteArray("ana");
    QTest::addRow("nothing known") << QByteArray() << QByteArray("<null>") << QByteArray("<null>") << QByteArray();
    QTest::addRow("long account name cut")
        << QByteArray(100, 'x') + QByteArray(20, 'y') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" << QByteArray("<null>")
        << QByteArray("<null>") << QByteArray(100, 'x') + QByteArray(20, 'y') + "\xc3\xa9\xc3\xa9\xc3\xa9";
    QTest::addRow("long USER cut") << QByteArray() << QByteArray(300, 'u') << QByteArray("<null>")
                                   << QByteArray(127, 'u');
}

void TestLinuxSystemInfo::chooseUserName()
{
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, logname);
    QFETCH(QByteArray, expected);
    // The "<null>" marker becomes nullptr, standing for an unset variable.
    const char* userVariable = user == "<null>" ? nullptr : user.constData();
    const char* lognameVariable = logname == "<null>" ? nullptr : logname.constData();
    const std::string name = platform::ChooseUserName(account.toStdString(), userVariable, lognameVariable);
    QCOMPARE(QByteArray::fromStdString(name), expected);
}

void TestLinuxSystemInfo::readsThisMachine()
{
    platform::LinuxSystemInfo info;
    utsname names{};
    QCOMPARE(::uname(&names), 0);
    int major = 0, minor = 0;
    // The return value is ignored: whatever the parser writes is what the class must report.
    platform::ParseKernelRelease(names.release, major, minor);
    QCOMPARE(info.MajorVersion(), major);
    QCOMPARE(info.MinorVersion(), minor);
    QVERIFY(info.MajorVersion() > 0);
    QCOMPARE(info.PlatformId(), 2);
    // The build number is expected to be the kernel's patch level.
    QCOMPARE(info.BuildNumber(), platform::ParseKernelPatchLevel(names.release));
    QFile osRelease(QStringLiteral("/etc/os-release"));
    // The name is compared only when /etc/os-release can be read.
    if (osRelease.open(QIODevice::ReadOnly))
        QCOMPARE(info.ReleaseText(), platform::ParseOsReleaseName(osRelease.readAll().toStdString()));

    // The account the process runs as, whatever USER says.
    const passwd* account = ::getpwuid(::geteuid());
    if (!account)
        QSKIP("this process's account is not in the user database");
    const QByteArray oldUser = qgetenv("USER");
    // USER is set to a name with no account, to show the account database wins over the
    // environment. It is restored before the comparison, so a failure does not leave it changed.
    qputenv("USER", "alguem-que-nao-existe");
    const std::string name = info.LoggedOnUserName();
    qputenv("USER", oldUser);
    // left(127) mirrors the 127-byte cut in ChooseUserName.
    QCOMPARE(QByteArray::fromStdString(name), QByteArray(account->pw_name).left(127));
}

QTEST_GUILESS_MAIN(TestLinuxSystemInfo)
#include "tst_linuxsysteminfo.moc"
