#include "app/AccessPolicy.h"
#include "app/HangUp.h"
#include "app/RegistryOptions.h"
#include "app/SystemRestrictions.h"
#include "app/uEngine.h"
#include "components/DialUp.h"
#include "components/ModemControl.h"
#include "components/PhoneTax.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/FileRegistry.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/EngineParts.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/ScopedXdgHome.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Root = platform::IRegistry::Root;

// What the security tick keeps in place on the disk: the registry store (a
// real one, in a temporary folder) and the autostart entry (in a temporary
// desktop configuration folder), with a counter of writes for each, and for
// every table file.
class DiskFixture : public ProgramFolderFixture {
public:
    ScopedXdgHome home;
    QTemporaryDir registryFolder;
    platform::FileRegistry registry{registryFolder.filePath(QStringLiteral("registro.json"))};
    DialogRecorder dialogs;
    platform::FakePlatform fake;

    DiskFixture()
    {
        // Start with the desktop, MS-DOS prompt blocked: both have something
        // on the disk to keep as it is.
        EditConfig([](TDM& d) {
            d.cdsConfigAbrirComWindows->SetAsBoolean(true);
            d.cdsConfigBloquearMSDOS->SetAsBoolean(true);
        });
        QDir().mkpath(QFileInfo(TRegistryOptions::AutostartFile()).absolutePath());
    }

    QString Autostart() const { return TRegistryOptions::AutostartFile(); }

    // Writes of any of the files since the counters were made.
    struct Counters {
        std::vector<std::unique_ptr<FileReplaceCounter>> all;
        int Total()
        {
            int total = 0;
            for (const auto& counter : all)
                total += counter->Count();
            return total;
        }
    };
    Counters Count()
    {
        Counters counters;
        const auto watch = [&](const QString& folder, const QString& name) {
            counters.all.push_back(std::make_unique<FileReplaceCounter>(folder, name));
        };
        watch(registryFolder.path(), QStringLiteral("registro.json"));
        watch(QFileInfo(Autostart()).absolutePath(), QFileInfo(Autostart()).fileName());
        for (const char* table : {"Acessos.cds", "Config.cds", "Tarifas.cds", "Usuarios.cds"})
            watch(Path() + QStringLiteral("/Dados"), QString::fromLatin1(table));
        return counters;
    }

    std::optional<platform::IRegistry::Value> DosPrompt()
    {
        return registry.ReadValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled");
    }
};

const std::optional<platform::IRegistry::Value> Blocked = std::int64_t(1);

} // namespace

class TestIdleWrites final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An hour of security ticks (3600) over the real registry store and the
    // real autostart entry: once in place, nothing is written again until a
    // hand edit, which the next tick puts right with one write.
    void anHourOfTicks()
    {
        DiskFixture f;
        QVERIFY(f.home.IsValid());
        TConnectionState state;
        TPhoneTax PhoneTax1(f.fake.Clock());
        TModemControl ModemControl1(f.fake.SerialPorts());
        TDialUp DialUp1(f.fake.DialUp());
        THangUp hangUp(DialUp1);
        QTimer pirata, horario, mudanca;
        TRegistryOptions options(f.registry, QStringLiteral("/usr/bin/pulsim"));
        TAccessPolicy::TActions actions;
        actions.SetRunAtStartup = [&options](bool on) { options.SetRunAtStartup(on); };
        TAccessPolicy policy(f.dm, f.fake.Clock(), f.fake.SystemInfo(), f.registry, f.fake.OtherWindows(), state,
                             PhoneTax1, ModemControl1, hangUp, {pirata, horario, mudanca}, actions);

        policy.TimerSegurancaTimer();
        QCOMPARE(f.DosPrompt(), Blocked);
        QVERIFY(QFile::exists(f.Autostart()));

        auto writes = f.Count();
        QVERIFY(writes.all.front()->IsValid());
        for (int tick = 0; tick < 3600; ++tick)
            policy.TimerSegurancaTimer();
        QCOMPARE(writes.Total(), 0);

        // Edited by hand: the value, then the entry.
        std::string error;
        platform::FileRegistry editor(f.registry.Path());
        QVERIFY(editor.WriteValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled", std::int64_t(0), error));
        const QByteArray entry = testsupport::ReadBytes(f.Autostart());
        QVERIFY(testsupport::WriteBytes(f.Autostart(), "[Desktop Entry]\nHidden=true\n"));
        writes = f.Count();
        policy.TimerSegurancaTimer();
        QCOMPARE(f.DosPrompt(), Blocked);
        QCOMPARE(testsupport::ReadBytes(f.Autostart()), entry);
        QCOMPARE(writes.all[0]->Count(), 1);
        QCOMPARE(writes.all[1]->Count(), 1);
        QCOMPARE(writes.Total(), 2);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // The whole program idle, its timers running: over several ticks of the
    // security timer nothing reaches the disk; a hand edit of the registry
    // is put back within a second.
    void idleEngine()
    {
        DiskFixture f;
        platform::Platform platform = f.fake.Get();
        platform.registry = &f.registry;
        TEngine engine(f.dm, platform, f.Path());
        QTimer& tick = EnginePart<QTimer>(engine, "TimerSeguranca");
        QTRY_COMPARE(f.DosPrompt(), Blocked);
        QTRY_VERIFY(QFile::exists(f.Autostart()));

        auto writes = f.Count();
        QSignalSpy ticks(&tick, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 4, 10000);
        QCOMPARE(writes.Total(), 0);

        std::string error;
        platform::FileRegistry editor(f.registry.Path());
        QVERIFY(editor.WriteValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled", std::int64_t(0), error));
        const int edited = ticks.count();
        QTRY_COMPARE_WITH_TIMEOUT(f.DosPrompt(), Blocked, 3000);
        QCOMPARE(ticks.count() - edited, 1);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }
};

QTEST_MAIN(TestIdleWrites)

#include "tst_idlewrites.moc"
