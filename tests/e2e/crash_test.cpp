// pulsim_crash_test [KILLS] [--seed N] [--speed N]
//
// The real program tracks a connection in a network namespace of its own, on
// a clock running SPEED times faster (it cannot set the machine's clock), and
// is killed with SIGKILL at random instants, KILLS times (1000 by default),
// then started again on the same line and folder. After every kill:
//   - each of the four table files opens with the program's own table reader;
//   - no access recorded before the kill is gone or shorter;
//   - the connection in progress lost at most its last 15 s: the log was
//     last written at most 15 s of the program's clock before the kill (plus
//     one poll of slack for the faster clock, see PollSlackSeconds);
//   - a connection the program logged as begun has its record.
// Prints one line per failure and a summary line; exits non-zero on a
// failure. Not a unit test: tools/crash_test builds and runs it.
#include "core/Errors.h"
#include "data/uDM.h"
#include "tests/e2e/AccessRecords.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ShiftedClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

using namespace e2e;

namespace {

constexpr double AllowedLossSeconds = 15;
// The exit status when this machine cannot host the run (not root, no `ip`,
// no /dev/net/tun, no faketime or setpriv): the reason is printed.
constexpr int CannotRunHere = 77;

// The record is refreshed every 15th poll of the detector, a poll a second
// on the program's clock. On a clock running many times faster, a poll that
// the busy machine delays by a few real milliseconds is late by a sizeable
// part of a program second: one poll's worth of slack is allowed for that.
constexpr double PollSlackSeconds = 1;

// Every table file opens with the program's reader; the reason when one does not.
QString UnreadableTable(const ProgramRun& run)
{
    TDM dm;
    const std::pair<TTable*, const char*> files[] = {{dm.cdsAcessos, "Acessos.cds"},
                                                     {dm.cdsConfig, "Config.cds"},
                                                     {dm.cdsTarifas, "Tarifas.cds"},
                                                     {dm.cdsUsuarios, "Usuarios.cds"}};
    for (const auto& [table, file] : files) {
        const QString name = QString::fromLatin1(file);
        if (!QFile::exists(run.DataFile(name)))
            continue; // not yet created: the kill came before the first start was over
        table->SetFileName(run.DataFile(name));
        try {
            table->Open();
            table->Close();
        } catch (const Exception& e) {
            return name + QStringLiteral(": ") + e.Message();
        }
    }
    return {};
}

struct TOptions {
    int kills = 1000;
    quint32 seed = QRandomGenerator::system()->generate();
    int speed = 10;
};

std::optional<TOptions> ReadOptions(const QStringList& arguments)
{
    TOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool ok = true;
        if (arguments.at(i) == QLatin1String("--seed") && i + 1 < arguments.size())
            options.seed = arguments.at(++i).toUInt(&ok);
        else if (arguments.at(i) == QLatin1String("--speed") && i + 1 < arguments.size())
            options.speed = arguments.at(++i).toInt(&ok);
        else
            options.kills = arguments.at(i).toInt(&ok);
        if (!ok || options.kills < 1 || options.speed < 1)
            return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<TOptions> options = ReadOptions(app.arguments());
    if (!options) {
        std::fprintf(stderr, "usage: %s [KILLS] [--seed N] [--speed N]\n", argv[0]);
        return 2;
    }
    const ShiftedClock clock = ShiftedClock::Faster(options->speed);
    const QString missing = NetworkNamespace::Missing().isEmpty() ? ProgramRun::Missing({{}, clock, true, {}})
                                                                  : NetworkNamespace::Missing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "crash test cannot run here: %s\n", qPrintable(missing));
        return CannotRunHere;
    }
    std::printf("crash test: %d kills, seed %u, clock %d times faster\n", options->kills, options->seed,
                options->speed);
    std::fflush(stdout);

    QRandomGenerator random(options->seed);
    ProgramRun run;
    run.WriteConfig({{"TarifaSelecionada", 0.11},
                     {"MinutosPulso", 4},
                     {"InformarGastos", false},
                     {"AtualizarHora", false},
                     {"AtualizarTarifa", false}});
    NetworkNamespace ns;
    if (!ns.Ok() || !ns.LineUp()) {
        std::fprintf(stderr, "crash test: could not make the namespace and its line\n");
        return 1;
    }

    int failures = 0;
    int duringRecord = 0;
    double worstLoss = 0;
    QList<Access> before;
    for (int kill = 1; kill <= options->kills; ++kill) {
        // The kill falls anywhere from the start-up to a few refreshes of
        // the record (one every 15 s of the program's clock).
        const int waitMs = int(random.bounded(45 * 1000 / options->speed + 300));
        std::unique_ptr<QProcess> program = run.Start({ns.Exec(), clock, true, {}});
        if (!program->waitForStarted(10000)) {
            std::fprintf(stderr, "kill %d: the program did not start\n", kill);
            return 1;
        }
        // Its log, gathered while it runs, tells whether it saw the line.
        QByteArray log;
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < waitMs && program->state() == QProcess::Running) {
            program->waitForReadyRead(int(std::max<qint64>(1, waitMs - running.elapsed())));
            log += program->readAllStandardError();
        }
        const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(program->processId()), SIGKILL);
        program->waitForFinished(10000);
        log += program->readAllStandardError();

        // What the connection in progress lost: the program time between the
        // last write of the log (its modification time) and the kill. The
        // record written then ends where the program's clock stood.
        const qint64 writtenAt =
            QFileInfo(run.DataFile(QStringLiteral("Acessos.cds"))).lastModified().toMSecsSinceEpoch();

        const QString unreadable = UnreadableTable(run);
        if (!unreadable.isEmpty()) {
            std::printf("kill %d after %d ms: a table does not load: %s\n", kill, waitMs, qPrintable(unreadable));
            ++failures;
            break; // the next start would replace nothing, but the finding is made
        }
        const QList<Access> after = ReadAccesses(run);
        bool lost = after.size() < before.size();
        for (qsizetype i = 0; !lost && i < before.size(); ++i) {
            // Earlier records stay; the one in progress may only grow.
            lost = after.at(i).inicio != before.at(i).inicio || after.at(i).fim + 1e-9 < before.at(i).fim;
        }
        if (lost) {
            std::printf("kill %d after %d ms: a record written before was lost or cut\n", kill, waitMs);
            ++failures;
        }
        const bool began = log.contains("connection began");
        // This start's record comes after the earlier ones.
        const bool recorded = after.size() == before.size() + 1;
        if (began && !recorded) {
            std::printf("kill %d after %d ms: the connection began but has no record\n", kill, waitMs);
            ++failures;
        }
        if (recorded) {
            ++duringRecord;
            const double loss = clock.Seconds(std::max<qint64>(0, killedAt - writtenAt));
            worstLoss = std::max(worstLoss, loss);
            if (loss > AllowedLossSeconds + PollSlackSeconds) {
                std::printf("kill %d after %d ms: %.1f s of the connection lost\n", kill, waitMs, loss);
                ++failures;
            }
        }
        before = after;
        if (kill % 50 == 0) {
            std::printf("  %d kills, %d during a record, worst loss %.1f s\n", kill, duringRecord, worstLoss);
            std::fflush(stdout);
        }
    }
    ns.LineDown();
    std::printf("crash test: %d kills, %d during a record, %lld records, worst loss %.1f s (limit %.0f s, "
                "and %.0f s of slack): %d passed, %d failed\n",
                options->kills, duringRecord, static_cast<long long>(before.size()), worstLoss, AllowedLossSeconds,
                PollSlackSeconds, options->kills - failures, failures);
    return failures == 0 ? 0 : 1;
}
