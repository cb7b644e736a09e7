// Soak: a 12-hour connection on the fake clock, with the main window and the
// connection summary open (offscreen) over an access log of a few thousand
// earlier calls. The detector is polled once a simulated second, as its timer
// does, and the event loop runs between polls, so the windows follow every
// refresh of the record. Prints:
//   - the memory (resident set, /proc/self/statm) every simulated hour:
//     flat when nothing accumulates;
//   - the time of each save of the access log, first hour against last;
//   - the record at the end against the calculator's own figures.
// Exits non-zero when the record is wrong; the figures are for reading.
#include "app/uEngine.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "core/Currency.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "ui/WindowHub.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Hours = 12;
constexpr int EarlierCalls = 5000;
constexpr double Tariff = 0.11;
constexpr int MinutesPerPulse = 4;

// The resident set, in MiB.
double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : -1;
}

double Mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// A log a user has after some years: appended in one go and saved once.
void FillLog(TDM& dm)
{
    TTable* log = dm.cdsAcessos;
    const auto afterPost = log->AfterPost;
    log->AfterPost = nullptr;
    log->DisableControls();
    const TDateTime first = EncodeDate(2020, 1, 1);
    for (int i = 0; i < EarlierCalls; ++i) {
        const TDateTime start = first + i * 0.3;
        log->Append();
        dm.cdsAcessosUsuario->SetAsString(QStringLiteral("maria"));
        dm.cdsAcessosInicio->SetAsDateTime(start);
        dm.cdsAcessosFim->SetAsDateTime(start + 0.02);
        dm.cdsAcessosDuracao->SetAsFloat(0.02);
        dm.cdsAcessosPulsos->SetAsInteger(8);
        dm.cdsAcessosCusto->SetAsFloat(8 * Tariff);
        dm.cdsAcessosEconomia->SetAsFloat(0);
        log->Post();
    }
    log->EnableControls();
    log->SaveToFile();
    log->AfterPost = afterPost;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's word on every raise of the summary is noise here.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    SetFormatSettings(TFormatSettings::Brazilian());

    QTemporaryDir folder;
    TDM dm;
    dm.DataModuleCreate(folder.path());
    dm.cdsConfig->Edit();
    dm.cdsConfigTarifaSelecionada->SetAsFloat(Tariff);
    dm.cdsConfigMinutosPulso->SetAsInteger(MinutesPerPulse);
    // No clock or tariff update: nothing reaches for a network.
    dm.cdsConfigAtualizarHora->SetAsBoolean(false);
    dm.cdsConfigAtualizarTarifa->SetAsBoolean(false);
    dm.cdsConfigInformarGastos->SetAsBoolean(false);
    dm.cdsConfig->Post();
    FillLog(dm);

    platform::FakePlatform fake;
    // A weekday at 08:00: the call runs through full and reduced rate hours.
    const TDateTime start = EncodeDateTime(2024, 3, 4, 8, 0, 0);
    fake.Clock().SetNow(start);
    TEngine engine(dm, fake.Get(), folder.path());
    auto* detector = engine.findChild<TNetDetect*>(QStringLiteral("NetDetect1"));
    detector->SetEnabled(false); // polled here, once a simulated second
    TWindowHub windows(engine);
    engine.SetWindows(&windows);
    windows.ShowMainWindow();
    windows.ShowSummary();
    QApplication::processEvents();

    // Every save of the access log, timed where the table hands it over.
    std::vector<std::vector<double>> savesByHour(Hours + 1);
    int hour = 0;
    const auto save = dm.cdsAcessos->AfterPost;
    dm.cdsAcessos->AfterPost = [&](TTable* table) {
        QElapsedTimer timer;
        timer.start();
        save(table);
        savesByHour[size_t(hour)].push_back(double(timer.nsecsElapsed()) / 1e6);
    };

    std::printf("Soak: a %d-hour connection, polled every simulated second, main window and summary open,\n"
                "%d earlier calls in the log\n\n",
                Hours, EarlierCalls);
    std::printf("  hour   RSS MiB   saves   save ms mean   save ms p95   run s\n");
    QElapsedTimer run;
    run.start();
    std::vector<double> rss{ResidentMiB()};
    fake.Connectivity().SetFlags(platform::ConnectionModem);
    detector->Poll();
    for (hour = 0; hour < Hours; ++hour) {
        for (int second = 0; second < 3600; ++second) {
            fake.Clock().AdvanceSeconds(1);
            detector->Poll();
            QApplication::processEvents();
        }
        rss.push_back(ResidentMiB());
        const std::vector<double>& saves = savesByHour[size_t(hour)];
        std::printf("  %4d   %7.1f   %5zu   %12.2f   %11.2f   %5.1f\n", hour + 1, rss.back(), saves.size(), Mean(saves),
                    Percentile(saves, 0.95), double(run.elapsed()) / 1000.0);
        std::fflush(stdout);
    }
    fake.Connectivity().SetFlags(0);
    detector->Poll();
    QApplication::processEvents();

    // The record of the call, against the calculator's own figures.
    TTable* log = dm.cdsAcessos;
    log->SetIndexName(QString());
    log->Last();
    const TDateTime inicio = dm.cdsAcessosInicio->AsDateTime();
    const TDateTime fim = dm.cdsAcessosFim->AsDateTime();
    const double duracao = dm.cdsAcessosDuracao->AsFloat();
    TPhoneTax calculator(fake.Clock());
    calculator.OnNeedData = [&](QObject*) {
        calculator.SetInicioConexao(inicio);
        calculator.SetFimConexao(fim);
        calculator.SetValorPulso(Currency::FromDouble(Tariff));
        calculator.SetMinPorPulso(MinutesPerPulse);
    };
    calculator.Calculate();
    const double expectedSeconds = Hours * 3600.0 + 5; // its start is put 5 s before the poll that saw it
    const double seconds = duracao * SecsPerDay;
    const bool durationOk =
        std::fabs(seconds - expectedSeconds) < 0.01 && std::fabs((fim - inicio) - duracao) * SecsPerDay < 0.01;
    const bool pulsesOk = dm.cdsAcessosPulsos->AsInteger() == int(calculator.Pulsos());
    const bool costOk = std::fabs(dm.cdsAcessosCusto->AsFloat() - calculator.Custo().ToDouble()) < 1e-9 &&
                        std::fabs(dm.cdsAcessosEconomia->AsFloat() - calculator.Economia().ToDouble()) < 1e-9;
    // Every record, whatever the list's filter shows.
    int records = 0;
    log->ForEachRecord([&records] { ++records; });
    const bool oneMore = records == EarlierCalls + 1;

    std::printf("\nRecord: %.0f s (expected %.0f s) %s; %d pulses (calculator %lld) %s; cost R$ %.4f "
                "(calculator %.4f), saving R$ %.4f (calculator %.4f) %s; %d records %s\n",
                seconds, expectedSeconds, durationOk ? "ok" : "WRONG", dm.cdsAcessosPulsos->AsInteger(),
                static_cast<long long>(calculator.Pulsos()), pulsesOk ? "ok" : "WRONG", dm.cdsAcessosCusto->AsFloat(),
                calculator.Custo().ToDouble(), dm.cdsAcessosEconomia->AsFloat(), calculator.Economia().ToDouble(),
                costOk ? "ok" : "WRONG", records, oneMore ? "ok" : "WRONG");
    const double firstHour = Mean(savesByHour.front());
    const double lastHour = Mean(savesByHour[Hours - 1]);
    std::printf("Memory: %.1f MiB at the start, %.1f MiB after the first hour, %.1f MiB at the end "
                "(growth over the last 11 hours %.1f MiB)\n",
                rss.front(), rss[1], rss.back(), rss.back() - rss[1]);
    std::printf("Save: mean %.2f ms in the first hour, %.2f ms in the last (ratio %.2f)\n", firstHour, lastHour,
                firstHour > 0 ? lastHour / firstHour : 0.0);
    return durationOk && pulsesOk && costOk && oneMore ? 0 : 1;
}
