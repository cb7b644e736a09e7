// The real program updating its tariffs: inside a network namespace of the
// test's own where every address answers locally (the update server's echo
// included), with a ppp0 line up and an update server of the test's own
// named in the program's registry file. The program runs on a faster clock
// and cannot set this machine's clock.

#include "tests/e2e/ProgramRun.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TestFiles.h"

#include "core/DateTime.h"
#include "core/Format.h"
#include "data/TariffFile.h"
#include "data/uDM.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

using namespace e2e;

namespace {

// The update server's address in the namespace: any address is local there.
const QString ServerAddress = QStringLiteral("10.77.0.1");
const QString FilePath = QStringLiteral("/pulsim/pulsimtax.zip");

// The program's registry file, naming `url` as the tariff file's address.
void WriteRegistry(const ProgramRun& run, const QString& url)
{
    QJsonObject value{{QStringLiteral("tipo"), QStringLiteral("texto")}, {QStringLiteral("valor"), url}};
    QJsonObject key{{QStringLiteral("UrlTarifas"), value}};
    QJsonObject root{{QStringLiteral("LocalMachine"), QJsonObject{{QStringLiteral("\\Software\\Pulsim"), key}}},
                     {QStringLiteral("CurrentUser"), QJsonObject()}};
    const QString path = run.root.path() + QStringLiteral("/config/Pulsim/registro.json");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// One table file of the program as written: its field names and rows.
struct StoredTable {
    QStringList fields;
    QJsonArray rows;

    QJsonValue Value(int row, const QString& field) const { return rows.at(row).toArray().at(fields.indexOf(field)); }
};

StoredTable ReadTable(const ProgramRun& run, const QString& name)
{
    StoredTable table;
    QFile file(run.DataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& field : object.value(QStringLiteral("fields")).toArray())
        table.fields << field.toObject().value(QStringLiteral("name")).toString();
    table.rows = object.value(QStringLiteral("rows")).toArray();
    return table;
}

} // namespace

class TestTariffUpdate final : public QObject {
    Q_OBJECT

private:
    static QString Missing(const ShiftedClock& clock)
    {
        const QString missing = NetworkNamespace::Missing();
        return missing.isEmpty() ? ProgramRun::Missing({{}, clock, true}) : missing;
    }

    // The program started in the namespace with the automatic tariff update
    // after 30 s of its clock, its update server at `url`; the line comes up.
    static std::unique_ptr<QProcess> StartConnected(ProgramRun& run, NetworkNamespace& ns, const ShiftedClock& clock,
                                                    const QString& url, QByteArray& log)
    {
        run.WriteConfig({{"AtualizarTarifa", true}, {"TempoEspera", 0}, {"InformarGastos", false}});
        WriteRegistry(run, url);
        if (QTest::currentTestFailed())
            return nullptr;
        auto program = run.Start({ns.Exec(), clock, true});
        if (!run.WaitUntilRunning()) {
            QTest::qFail("the program never came up", __FILE__, __LINE__);
            return program;
        }
        if (!ns.LineUp()) {
            QTest::qFail("could not bring ppp0 up", __FILE__, __LINE__);
            return program;
        }
        if (!ProgramRun::WaitForLog(*program, log, "connection began"))
            QTest::qFail(log.constData(), __FILE__, __LINE__);
        return program;
    }

private Q_SLOTS:
    // A tariff file exported from a changed table, served with its real
    // Last-Modified: the program fetches it after connecting, imports it,
    // re-reads the selected price and notes the day.
    void tariffsComeFromTheUpdateServer()
    {
        const ShiftedClock clock = ShiftedClock::Faster(4);
        if (const QString missing = Missing(clock); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed (tools/setup installs it)");

        // The server's file: the shipped table with the selected tariff
        // (SP001) at a new price and one tariff more, written by the export.
        QTemporaryDir publisher;
        {
            SetFormatSettings(TFormatSettings::Brazilian());
            TDM dm;
            dm.DataModuleCreate(publisher.path());
            QVERIFY(dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), QStringLiteral("SP001")));
            dm.cdsTarifas->Edit();
            dm.cdsTarifasTarifa->SetAsFloat(0.13579);
            dm.cdsTarifas->Post();
            dm.cdsTarifas->Append();
            dm.cdsTarifasCodigoTarifa->SetAsString(QStringLiteral("ZZ001"));
            dm.cdsTarifasEstado->SetAsString(QStringLiteral("Zona de Teste"));
            dm.cdsTarifasOperadora->SetAsString(QStringLiteral("Operadora Própria"));
            dm.cdsTarifasTarifa->SetAsFloat(0.5);
            dm.cdsTarifas->Post();
            ExportTariffFile(dm, publisher.path());
            dm.CloseTables();
        }
        const QString published = TariffFilePath(publisher.path());
        const int tariffs = int(testsupport::ReadBytes(published).count("\r\n"));

        ProgramRun run;
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.MakeEveryAddressLocal());
        QProcess* server =
            ns.Start({python, QStringLiteral(PULSIM_SERVE_TARIFFS), QStringLiteral("--arquivo"), published,
                      QStringLiteral("--porta"), QStringLiteral("8080"), QStringLiteral("--caminho"), FilePath});
        QVERIFY(server);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += server->readAllStandardOutput()).contains("Servindo") ||
                                     server->state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(said.contains("Servindo"), server->readAllStandardError().constData());

        const QDate firstDay = QDate::currentDate();
        QByteArray log;
        auto program =
            StartConnected(run, ns, clock, QStringLiteral("http://%1:8080%2").arg(ServerAddress, FilePath), log);
        if (QTest::currentTestFailed())
            return;
        // 30 s of the program's clock after the connection, the update runs.
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "tariffs updated", 60000), log.constData());
        QVERIFY(ProgramRun::Terminate(*program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);

        // The file it fetched is the server's, and the table is the file's.
        QCOMPARE(testsupport::ReadBytes(run.ProgramFolder() + QStringLiteral("/Tarifas.dat")),
                 testsupport::ReadBytes(published));
        const StoredTable tarifas = ReadTable(run, QStringLiteral("Tarifas.cds"));
        QCOMPARE(int(tarifas.rows.size()), tariffs);
        bool foundNew = false;
        for (int i = 0; i < tarifas.rows.size(); ++i) {
            if (tarifas.Value(i, QStringLiteral("CodigoTarifa")).toString() == QLatin1String("ZZ001")) {
                foundNew = true;
                QCOMPARE(tarifas.Value(i, QStringLiteral("Operadora")).toString(), QStringLiteral("Operadora Própria"));
                QCOMPARE(tarifas.Value(i, QStringLiteral("Tarifa")).toDouble(), 0.5);
            }
        }
        QVERIFY(foundNew);
        const StoredTable config = ReadTable(run, QStringLiteral("Config.cds"));
        QCOMPARE(config.Value(0, QStringLiteral("TarifaSelecionada")).toDouble(), 0.13579);
        // Today, on the program's clock (a few minutes ahead of this one).
        const QDate updated = ToQDate(config.Value(0, QStringLiteral("DataAtualizacao")).toDouble());
        QVERIFY2(updated >= firstDay && updated <= QDate::currentDate().addDays(1), qPrintable(updated.toString()));
        QVERIFY(!log.contains("Ocorreu um erro"));
    }

    // A download waiting for an update server that never answers does not
    // hold the way out: SIGTERM ends the program within 5 s, the run
    // cancelled and no file touched.
    void terminationDuringADownload()
    {
        const ShiftedClock clock = ShiftedClock::Faster(4);
        if (const QString missing = Missing(clock); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        ProgramRun run;
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.MakeEveryAddressLocal());
        LocalHttpServer server;
        bool listening = false;
        QVERIFY(ns.RunInside([&] { listening = server.Listen(QHostAddress::AnyIPv4, 8080); }));
        QVERIFY(listening);
        LocalHttpServer::Reply silent;
        silent.Behaviour = LocalHttpServer::Reply::Mode::Silent;
        server.SetReply(FilePath, silent);

        QByteArray log;
        auto program =
            StartConnected(run, ns, clock, QStringLiteral("http://%1:8080%2").arg(ServerAddress, FilePath), log);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "downloading", 60000), log.constData());
        QTRY_COMPARE_WITH_TIMEOUT(server.Connections(), 1, 10000);
        const QMap<QString, QByteArray> before = run.Snapshot();

        QElapsedTimer timer;
        timer.start();
        QVERIFY2(ProgramRun::Terminate(*program, 5000), "the program did not end within 5 s of SIGTERM");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        QVERIFY(!QFile::exists(run.ProgramFolder() + QStringLiteral("/Tarifas.dat")));
        QCOMPARE(ReadTable(run, QStringLiteral("Tarifas.cds")).rows,
                 QJsonDocument::fromJson(before.value(run.DataFile(QStringLiteral("Tarifas.cds"))))
                     .object()
                     .value(QStringLiteral("rows"))
                     .toArray());
    }
};

QTEST_GUILESS_MAIN(TestTariffUpdate)
#include "tst_e2e_tariff.moc"
