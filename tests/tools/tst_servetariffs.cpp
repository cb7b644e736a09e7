// The update server recipe end to end on loopback: a tariff file exported by
// the program, served by tools/serve_tariffs.py with its own date as
// Last-Modified, fetched by the downloader only when newer, and imported.

#include "components/Downloader.h"
#include "data/TariffFile.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <atomic>

namespace {

const QDateTime Published(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);

// The script, started on a free loopback port, stopped when this goes.
class TariffServer final {
public:
    explicit TariffServer(const QString& file)
    {
        m_process.setProgram(QStandardPaths::findExecutable(QStringLiteral("python3")));
        m_process.setArguments({QStringLiteral(PULSIM_SERVE_TARIFFS), QStringLiteral("--arquivo"), file,
                                QStringLiteral("--endereco"), QStringLiteral("127.0.0.1"), QStringLiteral("--porta"),
                                QStringLiteral("0")});
        m_process.start();
    }
    ~TariffServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The URL the script says it serves, once it says so.
    QString Url()
    {
        const QRegularExpression line(QStringLiteral("Servindo .* em (http://\\S+)"));
        while (m_url.isEmpty() && m_process.state() != QProcess::NotRunning && m_process.waitForReadyRead(10000)) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            const QRegularExpressionMatch match = line.match(m_output);
            if (match.hasMatch())
                m_url = match.captured(1);
        }
        return m_url;
    }

    // What the script wrote on its error output (its request log, its errors).
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QString m_output;
    QString m_url;
};

struct Outcome {
    QStringList events;
    std::atomic<bool> done{false};
};

// Fetches `url` into `folder` as Tarifas.dat when newer than `fileDate`.
void Fetch(const QString& url, const QString& folder, TDateTime fileDate, Outcome& outcome)
{
    TDownloader downloader;
    TDownloadItem& item = downloader.Items().Add();
    item.URL = url;
    item.TargetDir = folder;
    item.TargetFilename = QStringLiteral("Tarifas.dat");
    item.CopyNewerOnly = true;
    item.FileDate = fileDate;
    downloader.OnNoNewFileFound = [&](QObject*, const QString& name, TDateTime, TDateTime) {
        outcome.events << QStringLiteral("NoNewFileFound ") + name;
    };
    downloader.OnError = [&](QObject*, int code) { outcome.events << QStringLiteral("Error %1").arg(code); };
    downloader.OnFileDone = [&](QObject*, int) { outcome.events << QStringLiteral("FileDone"); };
    downloader.OnCopyDone = [&](QObject*) { outcome.done = true; };
    downloader.Execute();
    QVERIFY(QTest::qWaitFor([&] { return outcome.done.load(); }, 20000));
    QTRY_VERIFY(!downloader.Running());
}

} // namespace

class TestServeTariffs final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed (tools/setup installs it)");
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void servesTheExportedFileWhenNewer()
    {
        ProgramFolderFixture server;
        ExportTariffFile(server.dm, server.Path());
        const QString file = TariffFilePath(server.Path());
        {
            QFile published(file);
            QVERIFY(published.open(QIODevice::ReadWrite));
            QVERIFY(published.setFileTime(Published, QFileDevice::FileModificationTime));
        }
        TariffServer script(file);
        const QString url = script.Url();
        QVERIFY2(url.endsWith(QLatin1String("/pulsim/pulsimtax.zip")), qPrintable(script.Errors()));

        // A client whose file is one second older gets the file, byte for
        // byte, and imports the same tariffs.
        ProgramFolderFixture client;
        client.EditConfig([](TDM& dm) { dm.cdsConfigEstadoSelecionado->SetAsString(QStringLiteral("RJ001")); });
        QVERIFY(client.dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), QStringLiteral("RJ001")));
        client.dm.cdsTarifas->Edit();
        client.dm.cdsTarifasTarifa->SetAsFloat(9.9);
        client.dm.cdsTarifas->Post();
        Outcome newer;
        Fetch(url, client.Path(), FromQDateTime(Published) - OneSecond, newer);
        QCOMPARE(newer.events, QStringList{"FileDone"});
        QCOMPARE(testsupport::ReadBytes(TariffFilePath(client.Path())), testsupport::ReadBytes(file));
        QVERIFY(ImportTariffFile(client.dm, client.Path()));
        QVERIFY(client.dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), QStringLiteral("RJ001")));
        QVERIFY(server.dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), QStringLiteral("RJ001")));
        QCOMPARE(client.dm.cdsTarifasTarifa->AsFloat(), server.dm.cdsTarifasTarifa->AsFloat());
        QCOMPARE(client.dm.cdsConfigTarifaSelecionada->AsFloat(), server.dm.cdsTarifasTarifa->AsFloat());

        // A client as new as the server's file gets nothing.
        Outcome same;
        Fetch(url, client.Path(), FromQDateTime(Published), same);
        QCOMPARE(same.events, (QStringList{"NoNewFileFound pulsimtax.zip", "FileDone"}));

        // Any other path is not there.
        Outcome elsewhere;
        Fetch(QString(url).replace(QLatin1String("/pulsim/"), QLatin1String("/outro/")), client.Path(), 0, elsewhere);
        QCOMPARE(elsewhere.events, (QStringList{"Error 404", "FileDone"}));
    }
};

QTEST_GUILESS_MAIN(TestServeTariffs)
#include "tst_servetariffs.moc"
