// Main window figures on an access log of 100,000 records spread over six
// years and four users: opening the window (construction, showing, the
// opening steps and the first paint), changing the month (re-filter, totals,
// repaint) and sorting by a column (in one month and over every month).
// Build in Release to measure; runs offscreen.

#include "app/uEngine.h"
#include "components/NetDetect.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "ui/Grid.h"
#include "ui/uPrincipal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Random records spread evenly over 2001–2006.
constexpr int RecordCount = 100000;
// Each timed step runs 7 times, and its median is what counts.
constexpr int Runs = 7;

double TimeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The vector is taken by value so the caller's order stays as it was. For an even count it takes
// the upper middle value: with 4 values, the third smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Expects at least one value.
double Max(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// Prints one line and answers whether the median met the target.
bool Report(const char* what, const std::vector<double>& times, double target)
{
    const double median = Median(times);
    const bool ok = median <= target;
    std::printf("%-58s median %7.1f ms  max %7.1f ms   target <= %3.0f ms  %s\n", what, median, Max(times), target,
                ok ? "ok" : "MISSED");
    return ok;
}

// For a figure already reduced to one number, such as the slowest column's median.
bool ReportValue(const char* what, double value, double target)
{
    const bool ok = value <= target;
    std::printf("%-58s        %7.1f ms                  target <= %3.0f ms  %s\n", what, value, target,
                ok ? "ok" : "MISSED");
    return ok;
}

// Printed without a target and left out of the exit code.
void Informative(const char* what, const std::vector<double>& times)
{
    std::printf("%-58s median %7.1f ms  max %7.1f ms   (informative)\n", what, Median(times), Max(times));
}

// Lets the window lay itself out and paint, as the user would see it.
void Settle()
{
    QApplication::processEvents();
}

void FillLog(TDM& dm)
{
    const QStringList users{QStringLiteral("joao"), QStringLiteral("maria"), QStringLiteral("pedro"),
                            QStringLiteral("ana")};
    for (const QString& user : users) {
        dm.cdsUsuarios->Append();
        dm.cdsUsuariosNome->SetAsString(user);
        dm.cdsUsuarios->Post();
    }
    // Appended in one go and saved once: the log a long-time user has.
    TTable* log = dm.cdsAcessos;
    // The per-record handler is unhooked so it does not run for each of the 100,000 posts. It is
    // put back after the single save below.
    const auto afterPost = log->AfterPost;
    log->AfterPost = nullptr;
    // With no index set, the appends are not kept in any order while they go in. The window's
    // index is set again at the end.
    log->SetIndexName(QString());
    log->DisableControls();
    // A fixed seed builds the same log on every run, so figures can be compared between runs.
    QRandomGenerator random(20050315);
    const TDateTime first = EncodeDate(2001, 1, 1);
    // Six years hold 2,191 days (2004 is a leap year). Divided by 100,000, this puts starts about
    // 0.0219 days, roughly 31.5 minutes, apart.
    const double spacing = (EncodeDate(2007, 1, 1) - first) / RecordCount;
    for (int i = 0; i < RecordCount; ++i) {
        // Adds at most 999 millionths of a day, about 0.09 s, so starts differ but keep their
        // order.
        const TDateTime start = first + i * spacing + random.bounded(1000) / 1e6;
        // Calls last from 60 s up to 60 + 10,799 s, converted to a fraction of a day.
        const double length = (60 + random.bounded(3 * 3600)) / SecsPerDay;
        // From 1 to 40 pulses; each costs 0.1053.
        const int pulses = 1 + int(random.bounded(40));
        log->Append();
        dm.cdsAcessosUsuario->SetAsString(users.at(int(random.bounded(int(users.size())))));
        dm.cdsAcessosInicio->SetAsDateTime(start);
        dm.cdsAcessosFim->SetAsDateTime(start + length);
        dm.cdsAcessosDuracao->SetAsFloat(length);
        dm.cdsAcessosPulsos->SetAsInteger(pulses);
        dm.cdsAcessosCusto->SetAsFloat(pulses * 0.1053);
        dm.cdsAcessosEconomia->SetAsFloat(random.bounded(5000) / 1e4);
        log->Post();
    }
    log->EnableControls();
    log->SaveToFile();
    log->AfterPost = afterPost;
    log->SetIndexName(TDM::AcessosIndex);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless a platform is already chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    TDM dm;
    dm.DataModuleCreate(folder.path());
    SetFormatSettings(TFormatSettings::Brazilian());
    const double filled = TimeMs([&] { FillLog(dm); });
    std::printf("Access log of %d records (2001-2006, 4 users) built in %.0f ms (informative)\n\n", RecordCount,
                filled);

    platform::FakePlatform fake;
    // The fake clock's March 2005 decides which month the window lists at first.
    fake.Clock().SetNow(EncodeDateTime(2005, 3, 15, 10, 0, 0));
    TEngine engine(dm, fake.Get(), folder.path());
    // Switched off, so the detector's own polling does not fall into the timings.
    engine.findChild<TNetDetect*>(QStringLiteral("NetDetect1"))->SetEnabled(false);

    // ---- Opening ----
    std::vector<double> openings, openingsPainted;
    for (int run = 0; run < Runs; ++run) {
        TfrmPrincipal* window = nullptr;
        const double opened = TimeMs([&] {
            window = new TfrmPrincipal(engine);
            window->show();
        });
        // The painted figure includes the events that lay out and paint the window after it is
        // shown.
        const double painted = opened + TimeMs(Settle);
        openings.push_back(opened);
        openingsPainted.push_back(painted);
        // Closed as the user closes it, and gone at once: a window left for a
        // later event loop would keep following the table in the figures below.
        window->close();
        delete window;
    }
    std::printf("  (%d accesses listed in March 2005)\n", dm.cdsAcessos->RecordCount());
    // Judged against 300 ms on the figure that includes the first paint.
    const bool openOk = Report("Opening: construct, show, opening steps, first paint", openingsPainted, 300);
    Informative("  of which construct, show and opening steps", openings);

    auto* window = new TfrmPrincipal(engine);
    window->show();
    Settle();
    auto* months = window->findChild<QComboBox*>(QStringLiteral("cmbx_Mes"));
    auto* years = window->findChild<QComboBox*>(QStringLiteral("cmbx_Ano"));

    // ---- Changing the month ----
    std::vector<double> changes;
    years->setCurrentIndex(4); // 2004
    Settle();
    for (int month = 0; month < 12; ++month)
        changes.push_back(TimeMs([&] {
            // If the month is already selected, the next one is chosen so the call always changes
            // the selection. For example, with March (2) current when month is 2, April (3) is
            // picked.
            months->setCurrentIndex(month == months->currentIndex() ? (month + 1) % 12 : month);
            Settle();
        }));
    // A change of month, with its repaint, must take 50 ms or less.
    const bool monthOk = Report("Changing the month: re-filter, totals, repaint", changes, 50);

    // ---- Sorting ----
    const struct {
        int column;
        const char* name;
    } columns[] = {{6, "Custo"}, {8, "Pulsos"}, {5, "Duração"}, {0, "Usuário"}, {1, "Início"}};
    // Where the slowest column's time goes: the table engine ordering all
    // 100,000 records by the user names, against ordering them by cost (the
    // views held still, so nothing is reset or repainted).
    const auto engineSorts = [&] {
        for (const char* index : {"TempUsuario", "TempCusto"}) {
            std::vector<double> times;
            for (int run = 0; run < 4; ++run) {
                // Keeps the views from following the table while the index changes, for this run
                // only.
                const TControlsDisabled held(*dm.cdsAcessos);
                dm.cdsAcessos->SetIndexName(QString());
                times.push_back(TimeMs([&] { dm.cdsAcessos->SetIndexName(QString::fromLatin1(index)); }));
            }
            // Pads the index name to a common width: "TempUsuario" (11 characters) gets 6 spaces.
            std::printf("    TTable::SetIndexName(\"%s\") alone%*s median %7.1f ms  max %7.1f ms\n", index,
                        int(17 - qstrlen(index)), "", Median(times), Max(times));
        }
    };

    // Every column must meet the target: the figure is the slowest column's median.
    const auto sortRuns = [&]() {
        double slowest = 0;
        for (const auto& column : columns) {
            std::vector<double> times, paints;
            for (int run = 0; run < 4; ++run)
                times.push_back(TimeMs([&] {
                    window->DBGrid1TitleClick(column.column);
                    paints.push_back(TimeMs(Settle));
                }));
            std::printf("    by %s median %7.1f ms  max %7.1f ms  (of which the repaint %5.1f ms)\n",
                        qPrintable(QString::fromUtf8(column.name).leftJustified(10)), Median(times), Max(times),
                        Median(paints));
            // The figure reported is the highest median over the five columns.
            slowest = std::max(slowest, Median(times));
        }
        return slowest;
    };
    std::printf("\nSorting by a column title (delete, define and activate the index, repaint):\n");
    const double monthSort = sortRuns();
    std::printf("  (%d accesses listed)\n", dm.cdsAcessos->RecordCount());
    const bool sortOk = ReportValue("Sorting, one month listed, slowest column", monthSort, 150);
    engineSorts();

    auto* everyMonth = window->findChild<QCheckBox*>(QStringLiteral("ckbTodosMeses"));
    // setChecked does not emit clicked, so the click handler is called by hand, as a user's click
    // would run it.
    everyMonth->setChecked(true);
    std::vector<double> allMonths{TimeMs([&] {
        window->ckbTodosMesesClick();
        Settle();
    })};
    Informative("Switching to every month (100,000 listed, totals)", allMonths);
    // The same column sorts are run again, now over all 100,000 records.
    const double allSort = sortRuns();
    std::printf("  (%d accesses listed)\n", dm.cdsAcessos->RecordCount());
    const bool sortAllOk = ReportValue("Sorting, every month listed, slowest column", allSort, 150);
    engineSorts();

    window->close();
    delete window;
    // Exits with 1 when any of the four targets is missed.
    return openOk && monthOk && sortOk && sortAllOk ? 0 : 1;
}
