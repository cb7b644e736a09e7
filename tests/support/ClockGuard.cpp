/*
 * Builds the command prefixes that run a program under the clock guard and reads back what the
 * interposer logged. GuardedClock puts the setpriv prefix that drops CAP_SYS_TIME ahead of an env
 * prefix that sets LD_PRELOAD and the log path, so the caller appends the real command after it.
 * ReadClockLog then parses that log into ClockRequest values.
 */
#include "tests/support/ClockGuard.h"

#include <QFile>
#include <QStandardPaths>

namespace e2e {

QString ClockShimLibrary()
{
    return QStringLiteral(PULSIM_CLOCKSHIM);
}

QString MissingForClockGuard()
{
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("needs setpriv (util-linux) to take the right to set the clock away");
    return {};
}

QStringList WithoutClockCapability()
{
    return {"setpriv", "--inh-caps=-sys_time", "--bounding-set=-sys_time"};
}

QStringList Preloaded(const QStringList& libraries, const QStringList& assignments)
{
    // The libraries become one colon-joined LD_PRELOAD value and the assignments follow as further
    // env arguments; {"a.so","b.so"} with {"X=1"} gives env LD_PRELOAD=a.so:b.so X=1.
    return QStringList{"env", QStringLiteral("LD_PRELOAD=") + libraries.join(QLatin1Char(':'))} + assignments;
}

QStringList GuardedClock(const QString& clockLog, const std::optional<ShiftedClock>& shifted)
{
    QStringList libraries{ClockShimLibrary()};
    QStringList assignments{QStringLiteral("PULSIM_CLOCK_LOG=") + clockLog};
    if (shifted) {
        libraries << FaketimeLibrary();
        assignments << QStringLiteral("FAKETIME=") + shifted->Setting();
    }
    // setpriv comes first, so env and the command it runs both start without the capability.
    return WithoutClockCapability() + Preloaded(libraries, assignments);
}

QStringList OnShiftedClock(const ShiftedClock& shifted)
{
    return Preloaded({FaketimeLibrary()}, {QStringLiteral("FAKETIME=") + shifted.Setting()});
}

QList<ClockRequest> ReadClockLog(const QString& clockLog)
{
    QList<ClockRequest> requests;
    QFile file(clockLog);
    // A missing log means nothing was recorded, so the result is empty rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        // Lines without exactly three space-separated fields, such as the empty piece after the
        // last newline, are skipped.
        if (parts.size() != 3)
            continue;
        ClockRequest request;
        request.value = QString::fromLatin1(parts.at(0));
        request.negative = request.value.startsWith(QLatin1Char('-'));
        // The sign is stripped before splitting: "-3.000000500" gives negative true, seconds 3 and
        // nanoseconds 500.
        const QStringList number = request.value.mid(request.negative ? 1 : 0).split(QLatin1Char('.'));
        request.seconds = number.value(0).toLongLong();
        request.nanoseconds = number.value(1).toLongLong();
        request.clockId = parts.at(1).toInt();
        request.call = QString::fromLatin1(parts.at(2));
        requests << request;
    }
    return requests;
}

} // namespace e2e
