// Draws the pictures of the README: the main window with a few months of
// sample accesses, the connection summary during a connection, the first
// page of the access report and the About box. Run it through tools/screenshots.sh.

#include "app/Application.h"
#include "app/TrayIcon.h"
#include "app/uEngine.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "ui/Grid.h"
#include "ui/ReportLayout.h"
#include "ui/WindowHub.h"
#include "ui/uPrincipal.h"
#include "ui/uResumo.h"
#include "ui/uSobre.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Three users browsing on weekday evenings and weekend afternoons for the
// last few months, priced the way the program prices them.
void FillSampleLog(TDM& dm, TDateTime today)
{
    // A fixed seed gives the same sample log on every run, so the pictures change only when the
    // code does.
    QRandomGenerator random(2003);
    const QStringList users = {QStringLiteral("ana"), QStringLiteral("bruno"), QStringLiteral("carla")};
    // The selected tariff is read once. It prices each session in ComputeCost, and its raw value
    // turns a cost into a count of pulses.
    const Currency pulse = Currency::FromDouble(dm.cdsConfigTarifaSelecionada->AsFloat());
    // std::exchange keeps the post handler and clears it, so none of the posts below calls it; it
    // is restored after the loop, and the log is then saved once.
    const auto afterPost = std::exchange(dm.cdsAcessos->AfterPost, nullptr);
    // Covers the 95 days before today's date; today itself is left out by the strict comparison.
    for (TDateTime day = DateOf(today) - 95; day < DateOf(today); day += 1) {
        // bounded's upper limit is exclusive, so each day gets 0, 1 or 2 sessions.
        const int sessions = random.bounded(0, 3);
        for (int s = 0; s < sessions; ++s) {
            const bool weekend = DayOfWeek(day) == 1 || DayOfWeek(day) == 7;
            // Weekend starts fall in hours 14 to 22. On weekdays, one start in four falls in hours
            // 0 to 4 and the others in hours 7 to 22.
            const int hour = weekend ? random.bounded(14, 23)
                                     : (random.bounded(0, 4) == 0 ? random.bounded(0, 5) : random.bounded(7, 23));
            const TDateTime inicio = day + EncodeTime(hour, random.bounded(0, 60), random.bounded(0, 60));
            // Each session lasts 3 to 94 minutes plus 0 to 59 seconds.
            const TDateTime fim = inicio + random.bounded(3, 95) * OneMinute + random.bounded(0, 60) * OneSecond;
            Currency custo, economia;
            TPhoneTax::ComputeCost(4, inicio, fim, pulse, custo, economia);
            dm.cdsAcessos->Append();
            dm.cdsAcessosUsuario->SetAsString(users.at(random.bounded(0, int(users.size()))));
            dm.cdsAcessosInicio->SetAsDateTime(inicio);
            dm.cdsAcessosFim->SetAsDateTime(fim);
            dm.cdsAcessosDuracao->SetAsFloat(fim - inicio);
            dm.cdsAcessosCusto->SetAsFloat(custo.ToDouble());
            dm.cdsAcessosEconomia->SetAsFloat(economia.ToDouble());
            // Integer division of the raw amounts keeps only whole pulses.
            dm.cdsAcessosPulsos->SetAsInteger(int(custo.Raw() / pulse.Raw()));
            dm.cdsAcessos->Post();
        }
    }
    dm.cdsAcessos->AfterPost = afterPost;
    dm.cdsAcessos->SaveToFile();
    // The three sample names also go into the users table.
    for (const QString& user : users) {
        dm.cdsUsuarios->Append();
        dm.cdsUsuariosNome->SetAsString(user);
        dm.cdsUsuarios->Post();
    }
}

// Success prints the path on stdout and failure prints it on stderr; the false result makes main
// exit with 1.
bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage Grab(QWidget* window)
{
    // Ten rounds of event processing let layouts and deferred paints settle before the window is
    // grabbed.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    return window->grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // The first argument names the output folder, otherwise docs/img; mkpath creates any missing
    // parents.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/img");
    QDir().mkpath(out);
    SetFormatSettings(TFormatSettings::Brazilian());

    // The data files live in a temporary folder that is removed when `folder` goes out of scope.
    QTemporaryDir folder;
    platform::FakePlatform fake;
    // A fixed clock keeps every date and total in the pictures the same whatever day the tool
    // runs.
    const TDateTime today = EncodeDateTime(2026, 12, 10, 21, 30, 0);
    fake.Clock().SetNow(today);
    TDM dm;
    dm.DataModuleCreate(folder.path());
    FillSampleLog(dm, today);

    TEngine engine(dm, fake.Get(), folder.path());
    TWindowHub windows(engine);
    engine.SetWindows(&windows);
    // The connection below is driven poll by poll.
    TNetDetect* detector = engine.findChild<TNetDetect*>(QStringLiteral("NetDetect1"));
    // Disabled so that nothing polls on its own; the connection further down advances only by
    // explicit Poll calls.
    detector->SetEnabled(false);
    engine.Tray().SetVisible(false);

    bool ok = true;
    windows.ShowMainWindow();
    // Focus on the grid makes its current row show the selection highlight in the picture.
    windows.MainWindow()->Grid()->setFocus();
    ok &= Save(Grab(windows.MainWindow()), out + QStringLiteral("/principal.png"));

    TReportTotals totals;
    // The report takes the totals the main window's labels show, so page and window agree.
    for (const auto& [label, text] :
         {std::pair{"lblTotalGasto", &totals.CustoTotal}, std::pair{"lblTotalEconomizado", &totals.EconomiaTotal},
          std::pair{"lblPulsosGastos", &totals.PulsosTotal}, std::pair{"lblTempoTotal", &totals.TempoTotal},
          std::pair{"lblRightStatus", &totals.Periodo}})
        *text = windows.MainWindow()->findChild<QLabel*>(QString::fromLatin1(label))->text();
    const TAccessReport report = TAccessReport::Prepare(dm, totals, today);
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        report.PaintPage(painter, 0);
    }
    ok &= Save(page, out + QStringLiteral("/relatorio.png"));
    windows.MainWindow()->close();

    // A connection of 47 minutes, still up: the summary the tray opens.
    fake.Connectivity().SetFlags(platform::ConnectionModem);
    detector->Poll();
    // 47 × 60 = 2820 one-second steps, each polled, bring the connection up to 47 minutes.
    for (int i = 0; i < 47 * 60; ++i) {
        fake.Clock().AdvanceSeconds(1);
        detector->Poll();
    }
    windows.ShowSummary();
    ok &= Save(Grab(windows.Summary()), out + QStringLiteral("/resumo.png"));

    // The About box, with the program's icon, as the help menu opens it.
    TfrmSobre about;
    about.show();
    ok &= Save(Grab(&about), out + QStringLiteral("/sobre.png"));
    return ok ? 0 : 1;
}
