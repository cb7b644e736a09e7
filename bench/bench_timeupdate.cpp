// Clock updates run as the program runs them, on a background runner's
// worker thread, measured from the main thread:
//
//  1. the Daytime client alone in a runner's job, against servers that
//     accept and never answer, its failure handed to the main thread;
//  2. the clock update flow over the connection tracking (fake platform,
//     local Daytime server), with every server silent: the job probes the
//     update server, asks five servers and shows the failure notice;
//  3. the same flow with a server that answers: the clock is set and the
//     record moved and saved on the main thread.
//
// For each it prints the total time (with silent servers expected at most
// TryNumber x TimeOut + 2 s, i.e. 17 s with the defaults) and the main
// thread's longest stall meanwhile (aim: 20 ms or less), measured by a 1 ms
// timer on the main thread. The same timer first runs 3 s with nothing else
// going on, so the scheduler's own delays on a busy machine can be told apart.
//
//   cmake --build build --target bench_timeupdate && build/bench/bench_timeupdate

#include "components/HKProgressBr.h"
#include "components/TimeUpdate.h"
#include "platform/fake/FakeClock.h"
#include "tests/support/ClockUpdateFixture.h"
#include "tests/support/DaytimeServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Figures {
    qint64 elapsed = 0;      // ms from the start until the run had finished
    qint64 longestStall = 0; // ms the main thread's 1 ms timer waited at most
    int stallsOver20 = 0;    // waits of the 1 ms timer longer than 20 ms
};

// Runs the event loop from `start` until `finished` answers true, with a
// 1 ms timer on the main thread writing down its longest wait.
Figures Measure(const std::function<void()>& start, const std::function<bool()>& finished)
{
    Figures figures;
    QEventLoop loop;
    QElapsedTimer total;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        const qint64 stall = sinceTick.restart();
        figures.longestStall = std::max(figures.longestStall, stall);
        figures.stallsOver20 += stall > 20 ? 1 : 0;
        if (finished()) {
            figures.elapsed = total.elapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        sinceTick.start();
        total.start();
        ticks.start(1);
        start();
    });
    loop.exec();
    return figures;
}

QStringList Servers(int count)
{
    return QStringList(count, QStringLiteral("127.0.0.1"));
}

void PrintUpdate(const char* what, const Figures& f, const TTimeUpdate& client, const char* outcome)
{
    std::printf("%s: %lld ms (TryNumber %d x TimeOut %d ms + 2 s = %d ms allowed), %s\n", what,
                static_cast<long long>(f.elapsed), client.TryNumber(), client.TimeOut(),
                client.TryNumber() * client.TimeOut() + 2000, outcome);
    std::printf("  main thread's longest stall meanwhile: %lld ms (aim: 20 ms or less), %d stalls over 20 ms\n",
                static_cast<long long>(f.longestStall), f.stallsOver20);
}

// 1. The client alone in a runner's job.
void ClientInARunner(const DaytimeServer& silent)
{
    platform::FakeClock clock;
    TTimeUpdate client(clock);
    client.SetServerIPs(Servers(int(client.ServerIPs().size())));
    client.SetPort(silent.Port());
    THKProgressBar runner;
    runner.SetShowDialog(false);
    bool failed = false;
    client.OnUpdateFail = [&](QObject*) { runner.Synchronize([&] { failed = true; }); };
    runner.OnProcessItem = [&] { client.UpdateNow(); };
    const int before = silent.Connections();
    const Figures f = Measure([&] { runner.Execute(false); }, [&] { return runner.RunningJobs() == 0; });
    PrintUpdate("client alone, every server silent", f, client, failed ? "failure reported" : "failure NOT reported");
    std::printf("  connections made: %d\n", silent.Connections() - before);
}

// 2. and 3. The flow: detected at 10:00:00, updated a minute later.
void Flow(const char* what, const DaytimeServer& server)
{
    ClockFixture f;
    f.AskServersOn(server.Port());
    f.OnlineFor(60);
    const Figures figures =
        Measure([&] { f.clockUpdate->TimerDataHoraTimer(); }, [&] { return f.HKPBDataHora->RunningJobs() == 0; });
    const QStringList notices = f.ClockNotices();
    PrintUpdate(what, figures, *f.TimeUpdate1,
                notices.isEmpty() ? "no notice"
                                  : qPrintable(QStringLiteral("notice \"") + notices.last() + QLatin1Char('"')));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    DaytimeServer silent(DaytimeServer::Mode::Silent);
    DaytimeServer answering(DaytimeServer::Mode::Answer, DaytimeServer::NistLine(2024, 3, 4, 12, 59, 0));
    if (!silent.Ok() || !answering.Ok()) {
        std::fprintf(stderr, "could not start the local Daytime servers\n");
        return 1;
    }

    QElapsedTimer idle;
    const Figures quiet = Measure([&] { idle.start(); }, [&] { return idle.elapsed() >= 3000; });
    std::printf("main thread's longest stall with nothing running: %lld ms, %d stalls over 20 ms in 3 s\n",
                static_cast<long long>(quiet.longestStall), quiet.stallsOver20);

    ClientInARunner(silent);
    Flow("clock update flow, every server silent", silent);
    Flow("clock update flow, server answering", answering);
    return 0;
}
