// pulsim_idle_cost [SECONDS] [--settle SECONDS]     (settling 15 s by default)
//
// What the real program costs while no connection is up: it starts in a
// network namespace of its own (no line, nothing reachable), in a temporary
// program folder, offscreen, unable to set the clock; once its start-up has
// settled, it is watched for SECONDS (60 by default) through /proc:
//   - CPU: utime + stime must stay under 0.5 % of one core;
//   - disk: write_bytes of /proc/PID/io must not move, and no file of its
//     program, configuration or home folders may change.
// Prints the figures (and the wake-ups, from the context switches) and exits
// non-zero when a limit is passed. Not a unit test: tools/idle_cost runs it.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/NetworkNamespace.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace e2e;

namespace {

constexpr double CpuLimitPercent = 0.5;
// The exit status when this machine cannot host the run (not root, no `ip`,
// no /dev/net/tun, no faketime or setpriv): the reason is printed.
constexpr int CannotRunHere = 77;

struct TSample {
    qint64 ticks = -1;      // utime + stime
    qint64 runNs = -1;      // time on a CPU, every thread (schedstat): exact, where ticks are sampled
    qint64 writeBytes = -1; // bytes sent to storage
    qint64 writeCalls = -1; // write calls of any kind (log lines, sockets too)
    qint64 switches = -1;   // voluntary context switches: the wake-ups
};

QByteArray ReadProc(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 Field(const QByteArray& text, const char* name)
{
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().toLongLong();
    return -1;
}

TSample Sample(qint64 pid)
{
    TSample sample;
    const QByteArray stat = ReadProc(pid, "stat");
    // The fields after the command's name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        sample.ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    // The scheduler's own count of the time each thread ran, to the
    // nanosecond: utime and stime are charged a whole tick at a time, too
    // coarse for a program that wakes once a second for a millisecond.
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(thread));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        sample.runNs = std::max<qint64>(sample.runNs, 0) + schedstat.readAll().split(' ').value(0).toLongLong();
    }
    const QByteArray io = ReadProc(pid, "io");
    sample.writeBytes = Field(io, "write_bytes:");
    sample.writeCalls = Field(io, "syscw:");
    sample.switches = Field(ReadProc(pid, "status"), "voluntary_ctxt_switches:");
    return sample;
}

// Every file under the run's folders with its size and modification time.
QMap<QString, QString> Files(const ProgramRun& run)
{
    QMap<QString, QString> files;
    QDirIterator it(run.root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName().endsWith(QStringLiteral(".socket")))
            continue;
        files.insert(
            info.filePath(),
            QStringLiteral("%1 bytes, %2").arg(info.size()).arg(info.lastModified().toString(Qt::ISODateWithMs)));
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    // Past the start-up notice, which closes ten seconds after it appears.
    int settle = 15;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool ok = true;
        if (arguments.at(i) == QLatin1String("--settle") && i + 1 < arguments.size())
            settle = arguments.at(++i).toInt(&ok);
        else
            seconds = arguments.at(i).toInt(&ok);
        if (!ok || seconds < 1 || settle < 0) {
            std::fprintf(stderr, "usage: %s [SECONDS] [--settle SECONDS]\n", argv[0]);
            return 2;
        }
    }
    const QString missing =
        NetworkNamespace::Missing().isEmpty() ? ProgramRun::Missing({{}, {}, true, {}}) : NetworkNamespace::Missing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "idle cost cannot be measured here: %s\n", qPrintable(missing));
        return CannotRunHere;
    }

    ProgramRun run;
    // Its log stays quiet, as a user's copy runs.
    run.extraEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pulsim.*=false;qt.qpa.*=false"));
    NetworkNamespace ns;
    if (!ns.Ok()) {
        std::fprintf(stderr, "idle cost: could not make the network namespace\n");
        return 1;
    }
    std::unique_ptr<QProcess> program = run.Start({ns.Exec(), {}, true, {}});
    if (!run.WaitUntilRunning(30000)) {
        std::fprintf(stderr, "idle cost: the program never came up\n%s\n", program->readAllStandardError().constData());
        return 1;
    }
    const qint64 pid = program->processId();
    std::printf("idle cost: program %lld up; settling %d s, then watching %d s\n", static_cast<long long>(pid), settle,
                seconds);
    std::fflush(stdout);
    QTest::qWait(settle * 1000);

    const QMap<QString, QString> filesBefore = Files(run);
    const TSample first = Sample(pid);
    QElapsedTimer watch;
    watch.start();
    QTest::qWait(seconds * 1000);
    const TSample last = Sample(pid);
    const double elapsed = double(watch.elapsed()) / 1000.0;
    const QMap<QString, QString> filesAfter = Files(run);
    const bool running = program->state() == QProcess::Running;
    ProgramRun::Terminate(*program);

    if (first.ticks < 0 || last.ticks < 0 || first.writeBytes < 0 || last.writeBytes < 0) {
        std::fprintf(stderr, "idle cost: /proc/%lld could not be read\n", static_cast<long long>(pid));
        return 1;
    }
    // Threads that ended meanwhile leave the sum: the ticks (which count
    // them) stand in whenever they say more.
    const double tickSeconds = double(last.ticks - first.ticks) / double(::sysconf(_SC_CLK_TCK));
    const double runSeconds =
        first.runNs >= 0 && last.runNs >= 0 ? double(last.runNs - first.runNs) / 1e9 : tickSeconds;
    const double cpuSeconds = runSeconds > 0 ? runSeconds : tickSeconds;
    const double cpuPercent = cpuSeconds / elapsed * 100.0;
    const qint64 written = last.writeBytes - first.writeBytes;
    std::printf("idle cost: %.1f s watched: CPU %.4f s = %.3f %% of a core (limit %.1f %%; clock ticks said %.2f s); "
                "%.1f wake-ups/s; %lld write calls; %lld bytes written to disk\n",
                elapsed, cpuSeconds, cpuPercent, CpuLimitPercent, tickSeconds,
                double(last.switches - first.switches) / elapsed,
                static_cast<long long>(last.writeCalls - first.writeCalls), static_cast<long long>(written));

    int failures = 0;
    if (!running) {
        std::printf("idle cost: the program ended while watched\n");
        ++failures;
    }
    if (cpuPercent >= CpuLimitPercent) {
        std::printf("idle cost: over the CPU limit\n");
        ++failures;
    }
    if (written != 0) {
        std::printf("idle cost: the program wrote to disk while idle\n");
        ++failures;
    }
    for (auto it = filesAfter.cbegin(); it != filesAfter.cend(); ++it)
        if (filesBefore.value(it.key()) != it.value()) {
            std::printf("idle cost: %s changed (%s)\n", qPrintable(it.key()), qPrintable(it.value()));
            ++failures;
        }
    for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it)
        if (!filesAfter.contains(it.key())) {
            std::printf("idle cost: %s was removed\n", qPrintable(it.key()));
            ++failures;
        }
    return failures == 0 ? 0 : 1;
}
