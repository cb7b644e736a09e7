// A clock update against servers that accept and never answer, run as the
// program runs it: the Daytime client inside a background runner's job on a
// worker thread, its failure handed to the main thread. Prints the update's
// total time (expected at most TryNumber x TimeOut + 2 s, i.e. 17 s with the
// defaults) and the main thread's longest stall meanwhile (aim: 20 ms or less),
// measured by a 1 ms timer on the main thread. The same timer first runs 3 s
// with nothing else going on, so the scheduler's own delays on a busy machine
// can be told apart.
//
//   cmake --build build --target bench_timeupdate && build/bench/bench_timeupdate

#include "components/HKProgressBr.h"
#include "components/TimeUpdate.h"
#include "platform/fake/FakeClock.h"
#include "tests/support/DaytimeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    DaytimeServer silent(DaytimeServer::Mode::Silent);
    if (!silent.Ok()) {
        std::fprintf(stderr, "could not start the local Daytime server\n");
        return 1;
    }
    platform::FakeClock clock;
    TTimeUpdate client(clock);
    QStringList servers;
    for (int i = 0; i < client.ServerIPs().size(); ++i)
        servers << QStringLiteral("127.0.0.1");
    client.SetServerIPs(servers);
    client.SetPort(silent.Port());

    THKProgressBar runner;
    runner.SetShowDialog(false);
    bool failed = false;
    client.OnUpdateFail = [&](QObject*) { runner.Synchronize([&] { failed = true; }); };
    runner.OnProcessItem = [&] { client.UpdateNow(); };

    QElapsedTimer total;
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    qint64 idleStall = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, &app, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
    });
    runner.OnEnd = [&](bool) {
        const qint64 elapsed = total.elapsed();
        ticks.stop();
        std::printf("update with every server silent: %lld ms (TryNumber %d x TimeOut %d ms + 2 s = %d ms allowed), "
                    "failure %s\n",
                    static_cast<long long>(elapsed), client.TryNumber(), client.TimeOut(),
                    client.TryNumber() * client.TimeOut() + 2000, failed ? "reported" : "NOT reported");
        std::printf("main thread's longest stall meanwhile: %lld ms (aim: 20 ms or less; %lld ms with nothing "
                    "running)\n",
                    static_cast<long long>(longestStall), static_cast<long long>(idleStall));
        std::printf("connections made: %d\n", silent.Connections());
        QCoreApplication::quit();
    };

    QTimer::singleShot(0, &app, [&] {
        sinceTick.start();
        ticks.start(1);
    });
    QTimer::singleShot(3000, &app, [&] {
        idleStall = std::exchange(longestStall, 0);
        total.start();
        runner.Execute(false);
    });
    return app.exec();
}
