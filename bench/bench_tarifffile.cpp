// Importing a 5,000-line tariff file into the data module: the time of the
// whole import (reading, checking, replacing cdsTarifas and writing its file)
// and how many times Tarifas.cds was written. Build in Release to measure.

#include "core/Format.h"
#include "core/Text.h"
#include "data/TariffFile.h"
#include "data/uDM.h"
#include "tests/support/FileReplaceCounter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each line of the tariff file is one record.
constexpr int LineCount = 5000;
constexpr int Runs = 7;
// The median import must take 100 ms or less.
constexpr double TargetMs = 100;

// Builds the tariff file in memory. Each line has the form "code|state||operator n|||price" ending
// in CR LF, encoded in the Windows-1252 code page because the state names carry accents.
QByteArray TariffFile()
{
    const QStringList states = {QStringLiteral("Acre"),      QStringLiteral("Amapá"),
                                QStringLiteral("Ceará"),     QStringLiteral("Paraná"),
                                QStringLiteral("São Paulo"), QStringLiteral("Rio de Janeiro")};
    QString text;
    for (int i = 0; i < LineCount; ++i) {
        const QString code = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString state = states.at(i % states.size()) + QLatin1Char(' ') + QString::number(i);
        const double price = 0.08 + (i % 5000) / 100000.0;
        text += code + QLatin1Char('|') + state + QStringLiteral("||Operadora de Telefonia ") +
                QString::number(i % 37) + QStringLiteral("|||") + FormatFloat(QStringLiteral("0.00000"), price) +
                QStringLiteral("\r\n");
    }
    return ToCp1252(text);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = TariffFile();

    // Each run imports into a new installation's data module (the shipped
    // tariffs), as the first update after installing does.
    std::vector<double> times;
    int saves = 0;
    for (int run = 0; run < Runs; ++run) {
        QTemporaryDir dir;
        TDM dm;
        dm.DataModuleCreate(dir.path());
        QFile file(TariffFilePath(dir.path()));
        // Exits with 2 when setup fails, so it is not confused with a missed target (1).
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the tariff file\n");
            return 2;
        }
        file.close();

        // Counts replacements of Tarifas.cds in the Dados folder while the import runs.
        FileReplaceCounter counter(dir.path() + QStringLiteral("/Dados"), QStringLiteral("Tarifas.cds"));
        QElapsedTimer timer;
        timer.start();
        const bool imported = ImportTariffFile(dm, dir.path());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Keeps the highest write count over all runs, so any single import writing twice fails
        // the check.
        saves = std::max(saves, counter.Count());
        // A run counts only when every line became a record of cdsTarifas.
        if (!imported || dm.cdsTarifas->RecordCount() != LineCount) {
            std::fprintf(stderr, "the import failed\n");
            return 2;
        }
        // The tables are closed before this run's module and folder go.
        dm.CloseTables();
    }
    std::sort(times.begin(), times.end());
    // With 7 sorted times, index 3 is the median.
    const double median = times[times.size() / 2];
    // Passing needs both the time target and exactly one write of Tarifas.cds.
    const bool ok = median <= TargetMs && saves == 1;
    std::printf("File: %d lines, %.0f KB\n", LineCount, double(bytes.size()) / 1024.0);
    std::printf("%-52s %9.1f ms   (target <= %5.0f ms)\n", "ImportTariffFile, median of 7", median, TargetMs);
    std::printf("%-52s %9d      (target 1)\n", "Writes of Tarifas.cds per import (at most)", saves);
    std::printf("%s\n", ok ? "ok" : "TOO SLOW or too many saves");
    return ok ? 0 : 1;
}
