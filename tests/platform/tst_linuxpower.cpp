/*
 * Checks that LinuxPower's PowerOff asks logind CanPowerOff first and only then calls PowerOff,
 * and that each way this can fail maps to its own outcome. Each data row starts a private D-Bus
 * bus and puts a fake logind on it, or leaves logind's name unowned. It then aims the backend at
 * that bus's address and compares the outcome, a fragment of the detail text, and the questions
 * and requests the fake counted. One more case points the backend at a socket path where nothing
 * listens.
 */
#include "platform/linux/LinuxPower.h"
#include "tests/support/FakeLogin1.h"
#include "tests/support/PrivateBus.h"

#include <QTemporaryDir>
#include <QTest>

using platform::LinuxPower;
using platform::PowerOffOutcome;
using platform::PowerOffResult;
using platform::PowerSources;
using testsupport::Login1OnBus;

// Registers the enum with Qt's meta-type system so QTest data columns and QFETCH can carry
// PowerOffOutcome values.
Q_DECLARE_METATYPE(PowerOffOutcome)

namespace {

// The backend aimed at the test's own bus. An empty address would mean the
// machine's system bus, whose PowerOff really switches this machine off, so
// it is refused outright rather than ever reaching a test.
LinuxPower PowerOnPrivateBus(const QString& address)
{
    // qFatal aborts the whole test process, so no later row runs either.
    if (address.isEmpty())
        qFatal("refusing to talk to the system bus's logind from a test");
    // Besides the bus address, the well-known name is passed, so the fake is reached under
    // logind's own name on the private bus.
    return LinuxPower(PowerSources{address.toStdString(), "org.freedesktop.login1"});
}

} // namespace

class TestLinuxPower final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachStepFailsOnItsOwn_data();
    void eachStepFailsOnItsOwn();
    void noBusToReach();
};

void TestLinuxPower::eachStepFailsOnItsOwn_data()
{
    QTest::addColumn<bool>("onBus");          // the fake holds logind's name
    QTest::addColumn<QString>("canPowerOff"); // its answer to CanPowerOff
    QTest::addColumn<QString>("refusal");     // the error PowerOff answers with, empty to accept
    QTest::addColumn<PowerOffOutcome>("outcome");
    QTest::addColumn<int>("requests");   // PowerOff calls the fake saw
    QTest::addColumn<QString>("detail"); // part of the reported detail

    // An empty detail column matches any text, because QString::contains("") is always true, so
    // such rows check only the outcome.
    QTest::addRow("allowed: switched off") << true << "yes"
                                           << "" << PowerOffOutcome::Started << 1 << "";
    QTest::addRow("allowed after a password: switched off") << true << "challenge"
                                                            << "" << PowerOffOutcome::Started << 1 << "";
    QTest::addRow("not this user") << true << "no"
                                   << "" << PowerOffOutcome::NotPermitted << 0 << "no";
    // An answer outside the known set is expected to be treated like "no", and its raw text is
    // expected in the detail.
    QTest::addRow("an answer logind never gives counts as no") << true << "talvez"
                                                               << "" << PowerOffOutcome::NotPermitted << 0 << "talvez";
    QTest::addRow("the system cannot switch off") << true << "na"
                                                  << "" << PowerOffOutcome::NotAvailable << 0 << "na";
    QTest::addRow("allowed but refused") << true << "yes"
                                         << "org.freedesktop.login1.OperationInProgress" << PowerOffOutcome::Refused
                                         << 1 << "org.freedesktop.login1.OperationInProgress";
    QTest::addRow("password not given") << true << "challenge"
                                        << "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"
                                        << PowerOffOutcome::Refused << 1 << "InteractiveAuthorizationRequired";
    // With onBus false nobody owns the name, so the bus itself answers ServiceUnknown and the fake
    // never sees a question.
    QTest::addRow("no logind on the bus")
        << false << "yes"
        << "" << PowerOffOutcome::NoSessionManager << 0 << "org.freedesktop.DBus.Error.ServiceUnknown";
}

void TestLinuxPower::eachStepFailsOnItsOwn()
{
    QFETCH(bool, onBus);
    QFETCH(QString, canPowerOff);
    QFETCH(QString, refusal);
    QFETCH(PowerOffOutcome, outcome);
    QFETCH(int, requests);
    QFETCH(QString, detail);

    testsupport::PrivateBus bus;
    // A non-empty Why() means the private bus could not be started, so the row is skipped rather
    // than failed.
    if (!bus.Why().isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a bus of the test's own: ") + bus.Why()));
    Login1OnBus login1(bus.Address(), canPowerOff, refusal, onBus);
    // The fake must hold its place on the bus before the backend asks anything.
    QVERIFY(login1.registered);

    LinuxPower power = PowerOnPrivateBus(bus.Address());
    const PowerOffResult result = power.PowerOff();
    QCOMPARE(result.outcome, outcome);
    QVERIFY2(QString::fromStdString(result.detail).contains(detail), result.detail.c_str());
    // questions counts CanPowerOff calls: one when the fake owns the name, none when the call
    // never reaches it.
    QCOMPARE(login1.fake->questions.load(), onBus ? 1 : 0);
    QCOMPARE(login1.fake->requests.load(), requests);
    if (requests > 0) {
        // Asked interactively, so the system may ask for a password.
        QVERIFY(login1.fake->interactive.load());
        QVERIFY(login1.fake->mayAskForPassword.load());
    }
}

void TestLinuxPower::noBusToReach()
{
    QTemporaryDir folder;
    // The path lies inside a fresh temporary directory, so no socket exists there and the
    // connection itself fails.
    LinuxPower power = PowerOnPrivateBus(QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/no-bus"));
    const PowerOffResult result = power.PowerOff();
    QCOMPARE(result.outcome, PowerOffOutcome::NoSessionManager);
    QVERIFY(!result.detail.empty());
}

QTEST_GUILESS_MAIN(TestLinuxPower)
#include "tst_linuxpower.moc"
