// The tariff update alone on the fake platform: the fake echo for the probe, a
// local HTTP server for the update server, and the real runner and downloader
// with their threads, wired the way the engine wires them. What a user sees of
// a run (the log, the notices, the question) and what it leaves behind (the
// tariff table, its file, the update date) for each way a run can end.

#include "app/TariffUpdate.h"
#include "components/Downloader.h"
#include "components/HKProgressBr.h"
#include "components/NetDetect.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/TariffFile.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/RecordingWindows.h"
#include "tests/support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

using Reply = LocalHttpServer::Reply;

namespace {

const QString Checking = QStringLiteral("Verificando se existem novas atualizações de tarifa...");
const QString Replaced = QStringLiteral("O arquivo de atualização existente foi substituído com sucesso.");
const QString Obtained = QStringLiteral("Arquivo de atualização obtido com sucesso. Processando as atualizações...");
const QString Loaded = QStringLiteral("Arquivo de atualização carregado... As tarifas foram atualizadas com sucesso!");
const QString NothingNew = QStringLiteral("Não há novas atualizações de tarifa no momento.");
const QString NotObtained = QStringLiteral(
    "Não foi possível obter o arquivo de atualização. Se isso ocorrer com muita freqüência, contate o suporte.");
const QString CopyError = QStringLiteral("Ocorreu um erro durante a cópia do arquivo de atualização do servidor. Se "
                                         "isso acontecer com freqüência, contate o suporte.");
const QString ImportError = QStringLiteral(
    "Ocorreu um erro ao processar o arquivo de atualização. Se isso ocorrer com freqüência, contate o suporte.");
const QString AskLog =
    QStringLiteral("Ocorreram erros durante a atualização de tarifas. Deseja ver um log do processo de atualização?");
const QString NoInternet = QStringLiteral("Não há conexão com a Internet!");
const QString NoServer = QStringLiteral("Nenhum servidor de atualização de tarifas está configurado.");
const QString Running = QStringLiteral("Uma atualização de tarifas já está em andamento.");

const QString FilePath = QStringLiteral("/pulsim/pulsimtax.zip");
// The server's file, in Greenwich time, and the local one, older.
const QDateTime Published(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);
const QDateTime LocalCopy(QDate(2024, 1, 10), QTime(8, 0, 0), Qt::UTC);
constexpr std::uint32_t ProbeAddress = 0x01010101; // 1.1.1.1, the default

// The new tariff table the server offers (the selected tariff SP001 at a new price).
QByteArray NewTariffs()
{
    return FormatTariffFile(
        {{QStringLiteral("SP001"), QStringLiteral("São Paulo"), QStringLiteral("Telefônica"), 0.12345},
         {QStringLiteral("RJ001"), QStringLiteral("Rio de Janeiro"), QStringLiteral("Telemar"), 0.2}});
}

Reply Serve(const QByteArray& body, const QDateTime& modified = Published)
{
    Reply reply;
    reply.Body = body;
    reply.LastModified = modified;
    return reply;
}

// A log as its window shows it: each entry and the empty line after it.
QStringList Entries(const QStringList& texts)
{
    QStringList lines;
    for (const QString& text : texts)
        lines << text << QString();
    return lines;
}

// Sets TZ for as long as it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

// The flow on the fake platform, in a temporary program folder, with its
// runner, downloader, detector and timer wired the way the engine wires them;
// the update server is a local HTTP server (configured in the fake registry)
// and the probe's echo is answered. Dialogs are recorded, windows replaced by
// a recorder. Taken apart the way the engine is: the flow closed first, then
// the runner and the downloader, then the flow.
class FlowFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    RecordingWindows windows;
    LocalHttpServer server;
    TNetDetect detector{fake.Connectivity()};
    QTimer TimerTarifa;
    std::unique_ptr<THKProgressBar> runner = std::make_unique<THKProgressBar>();
    std::unique_ptr<TDownloader> downloader = std::make_unique<TDownloader>();
    std::unique_ptr<TTariffUpdate> flow;

    FlowFixture()
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        fake.Clock().SetNow(EncodeDateTime(2024, 3, 4, 10, 0, 0));
        QVERIFY(server.Listen());
        SetUrl(server.Url(FilePath).toString());
        fake.Icmp().SetStatus(ProbeAddress, platform::icmpstatus::Success);
        TimerTarifa.setInterval(90000);

        runner->SetInThread(true);
        runner->SetShowDialog(false);
        runner->SetWaitTillFinish(false);
        downloader->SetDialog(TDownloadDialog::ProgramValues());
        downloader->SetConnectTimeout(10000);
        downloader->SetReadTimeout(10000);
        flow = std::make_unique<TTariffUpdate>(dm, fake.Clock(), fake.Icmp(), fake.Registry(), Path(), detector,
                                               *runner, *downloader, windows, TimerTarifa);
        TTariffUpdate& f = *flow;
        runner->OnProcessItem = [&f] { f.HKPBTarifaProcessItem(); };
        downloader->OnFileStart = [&f](QObject* s, int idx) { f.Downloader1FileStart(s, idx); };
        downloader->OnURLNotFound = [&f](QObject* s, const QString& url) { f.Downloader1URLNotFound(s, url); };
        downloader->OnError = [&f](QObject* s, int code) { f.Downloader1Error(s, code); };
        downloader->OnConnectError = [&f](QObject* s) { f.Downloader1ConnectError(s); };
        downloader->OnNoNewFileFound = [&f](QObject* s, const QString& file, TDateTime cur, TDateTime found) {
            f.Downloader1NoNewFileFound(s, file, cur, found);
        };
        downloader->OnCopyOverWrite = [&f](QObject* s, const QString& file, bool& allow) {
            f.Downloader1CopyOverWrite(s, file, allow);
        };
        downloader->OnCopyProgress = [&f](QObject* s, int idx, int size, int totsize) {
            f.Downloader1CopyProgress(s, idx, size, totsize);
        };
        downloader->OnCopyDone = [&f](QObject* s) { f.Downloader1CopyDone(s); };
        QObject::connect(&TimerTarifa, &QTimer::timeout, &TimerTarifa, Guarded([&f] { f.TimerTarifaTimer(); }));
    }

    ~FlowFixture()
    {
        flow->Close();
        runner.reset();
        downloader.reset();
    }

    void SetUrl(const QString& url)
    {
        std::string error;
        if (url.isEmpty())
            fake.Registry().DeleteValue(platform::IRegistry::Root::LocalMachine, "\\Software\\Pulsim", "UrlTarifas");
        else
            QVERIFY(fake.Registry().WriteValue(platform::IRegistry::Root::LocalMachine, "\\Software\\Pulsim",
                                               "UrlTarifas", url.toStdString(), error));
    }

    QString TariffFile() const { return TariffFilePath(Path()); }

    // A local Tarifas.dat last written at `when`; false when it cannot be made.
    [[nodiscard]] bool LocalFile(const QDateTime& when = LocalCopy)
    {
        if (!testsupport::WriteBytes(TariffFile(), "SP001|São Paulo||Velha|||0,1\r\n"))
            return false;
        QFile file(TariffFile());
        return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // Starts an update and waits until it has ended, download included.
    void Run()
    {
        flow->StartTariffUpdate();
        WaitForTheEnd();
    }

    void WaitForTheEnd() { QTRY_VERIFY_WITH_TIMEOUT(!flow->Running(), 30000); }

    int Probes() { return int(fake.Icmp().Requests().size()); }

    // The tariffs of the table, "code state operator price".
    QStringList Tariffs()
    {
        QStringList rows;
        TTable* t = dm.cdsTarifas;
        for (t->First(); !t->Eof(); t->Next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(dm.cdsTarifasCodigoTarifa->AsString(), dm.cdsTarifasEstado->AsString(),
                             dm.cdsTarifasOperadora->AsString(), dm.cdsTarifasTarifa->AsString());
        return rows;
    }
};

} // namespace

class TestTariffUpdate final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every request goes straight to the local server.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    // A newer file on the server: downloaded over the local one, imported,
    // the selected price re-read and the update date set to today.
    void successfulUpdate()
    {
        FlowFixture f;
        QVERIFY(f.LocalFile());
        f.windows.updateLogWindowOpen = true;
        f.server.SetReply(FilePath, Serve(NewTariffs()));
        const QByteArray savedBefore = testsupport::ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds")));
        f.Run();

        const QStringList log = Entries({Checking, Replaced, Obtained, Loaded});
        QCOMPARE(f.windows.logWindowLines, log);
        QCOMPARE(f.flow->UpdateLog(), log);
        QCOMPARE(f.dialogs.Notices(), (QStringList{Checking, Obtained, Loaded}));
        QVERIFY(f.dialogs.Questions().isEmpty());

        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), NewTariffs());
        QCOMPARE(f.Tariffs(), (QStringList{"RJ001 Rio de Janeiro Telemar 0,2", "SP001 São Paulo Telefônica 0,12345"}));
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), 0.12345);
        QCOMPARE(f.dm.cdsConfigDataAtualizacao->AsDateTime(), EncodeDate(2024, 3, 4));
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Browse);

        // Both tables are in their files.
        TDM reader;
        reader.DataModuleCreate(f.Path());
        QCOMPARE(reader.cdsConfigDataAtualizacao->AsDateTime(), EncodeDate(2024, 3, 4));
        QCOMPARE(reader.cdsConfigTarifaSelecionada->AsFloat(), 0.12345);
        QCOMPARE(reader.cdsTarifas->RecordCount(), 2);
        QVERIFY(testsupport::ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds"))) != savedBefore);

        // One probe of the update server, one request for its file.
        QCOMPARE(f.Probes(), 1);
        QCOMPARE(f.fake.Icmp().Requests().at(0).payload, std::string("Pulsim"));
        QCOMPARE(f.server.Requests().size(), 1);
        QVERIFY(!f.TimerTarifa.isActive());
    }

    // The update date is written into a settings edit someone has open (the
    // settings window), not posted on their behalf.
    void updateDateJoinsAnOpenSettingsEdit()
    {
        FlowFixture f;
        f.server.SetReply(FilePath, Serve(NewTariffs()));
        f.dm.cdsConfig->Edit();
        f.dm.cdsConfigMinutosPulso->SetAsInteger(3);
        f.Run();
        QCOMPARE(f.dialogs.Notices().last(), Loaded);
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Edit);
        QCOMPARE(f.dm.cdsConfigDataAtualizacao->AsDateTime(), EncodeDate(2024, 3, 4));
        f.dm.cdsConfig->Post();
        TDM reader;
        reader.DataModuleCreate(f.Path());
        QCOMPARE(reader.cdsConfigMinutosPulso->AsInteger(), 3);
        QCOMPARE(reader.cdsConfigDataAtualizacao->AsDateTime(), EncodeDate(2024, 3, 4));
    }

    void notNewer_data()
    {
        QTest::addColumn<QDateTime>("local");  // the local file's time, or invalid for no file
        QTest::addColumn<QDateTime>("server"); // the server's Last-Modified
        QTest::addColumn<QByteArray>("timeZone");
        QTest::addColumn<QString>("clientDate"); // as the log shows it
        QTest::addRow("same second") << Published << Published << QByteArray("UTC") << "01/03/2024 12:00:00";
        QTest::addRow("local copy newer")
            << Published.addSecs(1) << Published << QByteArray("UTC") << "01/03/2024 12:00:01";
        // The server's time is Greenwich time: a local file written at 10:00
        // three hours behind Greenwich is 13:00 there, newer than 12:00.
        QTest::addRow("three hours behind Greenwich") << QDateTime(QDate(2024, 3, 1), QTime(13, 0, 0), Qt::UTC)
                                                      << Published << QByteArray("<-03>3") << "01/03/2024 13:00:00";
        // No local file: anything from the last 360 days is new, older is not.
        QTest::addRow("no local file, server 361 days old")
            << QDateTime() << QDateTime(QDate(2023, 3, 9), QTime(10, 0, 0), Qt::UTC) << QByteArray("UTC")
            << "10/03/2023 10:00:00";
    }

    // The server's file is not newer: nothing fetched, nothing imported.
    void notNewer()
    {
        QFETCH(QDateTime, local);
        QFETCH(QDateTime, server);
        QFETCH(QByteArray, timeZone);
        QFETCH(QString, clientDate);
        const ScopedTimeZone zone(timeZone);
        FlowFixture f;
        if (local.isValid())
            QVERIFY(f.LocalFile(local));
        const QByteArray before = testsupport::ReadBytes(f.TariffFile());
        const QStringList tariffs = f.Tariffs();
        f.windows.updateLogWindowOpen = true;
        f.server.SetReply(FilePath, Serve(NewTariffs(), server));
        f.Run();

        const QString serverDate = server.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        const QStringList log = Entries({Checking,
                                         QStringLiteral("Não há novas atualizações de tarifa. Data do arquivo no "
                                                        "servidor: %1. Data do arquivo no cliente: %2")
                                             .arg(serverDate, clientDate),
                                         NothingNew});
        QCOMPARE(f.windows.logWindowLines, log);
        QCOMPARE(f.dialogs.Notices(), (QStringList{Checking, NothingNew}));
        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), before);
        QCOMPARE(f.Tariffs(), tariffs);
        QVERIFY(f.dm.cdsConfigDataAtualizacao->IsNull());
    }

    // Without a local Tarifas.dat a file from within the last 360 days is new.
    void noLocalFileTakesAFileOfTheYear()
    {
        FlowFixture f;
        f.server.SetReply(FilePath, Serve(NewTariffs(), QDateTime(QDate(2023, 3, 11), QTime(10, 0, 0), Qt::UTC)));
        f.Run();
        // No file was there to be replaced.
        QCOMPARE(f.flow->UpdateLog(), Entries({Checking, Obtained, Loaded}));
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), 0.12345);
    }

    void downloadFails_data()
    {
        QTest::addColumn<bool>("logWindowOpen");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("calls");
        QTest::addRow("answered Yes: the log window opens")
            << false << true << QStringList{AskLog} << QStringList{"ShowUpdateLogWindow"};
        QTest::addRow("answered No") << false << false << QStringList{AskLog} << QStringList();
        QTest::addRow("log window already open: no question")
            << true << true << QStringList() << QStringList{"ClearUpdateLogWindow"};
    }

    // A 404: the error is logged, reported, and the log offered.
    void downloadFails()
    {
        QFETCH(bool, logWindowOpen);
        QFETCH(bool, answer);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, calls);
        FlowFixture f;
        QVERIFY(f.LocalFile());
        const QByteArray before = testsupport::ReadBytes(f.TariffFile());
        f.windows.updateLogWindowOpen = logWindowOpen;
        f.dialogs.AnswerYesNo({answer});
        Reply missing = Serve("Não existe");
        missing.Status = 404;
        f.server.SetReply(FilePath, missing);
        f.Run();

        const QStringList log = Entries({Checking, NotObtained, CopyError});
        QCOMPARE(f.flow->UpdateLog(), log);
        QCOMPARE(f.dialogs.Notices(), (QStringList{Checking, CopyError}));
        QCOMPARE(f.dialogs.Questions(), questions);
        QCOMPARE(f.windows.calls, calls);
        if (logWindowOpen || answer)
            QCOMPARE(f.windows.logWindowLines, log);
        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), before);
        QVERIFY(f.dm.cdsConfigDataAtualizacao->IsNull());
    }

    void refusedFile_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("log");
        const QByteArray good = NewTariffs();
        QTest::addRow("empty file") << Serve(QByteArray()) << Entries({Checking, Replaced, Obtained, ImportError});
        QTest::addRow("a line that is no tariff")
            << Serve(good + "lixo sem separadores\r\n") << Entries({Checking, Replaced, Obtained, ImportError});
        Reply cutOff = Serve(good);
        cutOff.Behaviour = Reply::Mode::CutOff;
        cutOff.SendBytes = good.size() / 2;
        QTest::addRow("cut off") << cutOff << Entries({Checking, Replaced, NotObtained, CopyError});
    }

    // A file that cannot be a whole tariff table changes no tariff and no
    // update date, and says so.
    void refusedFile()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, log);
        FlowFixture f;
        QVERIFY(f.LocalFile());
        const QStringList tariffs = f.Tariffs();
        const double selected = f.dm.cdsConfigTarifaSelecionada->AsFloat();
        const QByteArray saved = testsupport::ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds")));
        f.server.SetReply(FilePath, reply);
        f.Run();

        QCOMPARE(f.flow->UpdateLog(), log);
        QCOMPARE(f.dialogs.Notices().last(), log.at(log.size() - 2));
        QCOMPARE(f.Tariffs(), tariffs);
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), selected);
        QCOMPARE(testsupport::ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds"))), saved);
        QVERIFY(f.dm.cdsConfigDataAtualizacao->IsNull());
    }

    // The update server does not answer the echo: the timer is armed again
    // for the same wait, the log (once there is one) says why, nothing is
    // fetched and nothing is shown.
    void serverNotReachable()
    {
        FlowFixture f;
        f.fake.Icmp().SetStatus(ProbeAddress, platform::icmpstatus::ReqTimedOut);
        f.Run();
        QVERIFY(f.TimerTarifa.isActive());
        QCOMPARE(f.TimerTarifa.interval(), 90000);
        QCOMPARE(f.flow->UpdateLog(), QStringList()); // no log yet: no line
        QVERIFY(f.dialogs.Notices().isEmpty());
        QCOMPARE(f.server.Connections(), 0);

        // After a run that got through, the line is added to its log, with no
        // empty line after it.
        f.TimerTarifa.stop();
        f.fake.Icmp().SetStatus(ProbeAddress, platform::icmpstatus::Success);
        f.server.SetReply(FilePath, Serve(NewTariffs(), Published.addYears(-2)));
        f.Run();
        f.fake.Icmp().SetStatus(ProbeAddress, platform::icmpstatus::ReqTimedOut);
        f.dialogs.Clear();
        f.Run();
        const QStringList log = f.flow->UpdateLog();
        QCOMPARE(log.mid(log.size() - 3), (QStringList{NothingNew, QString(), NoInternet}));
        QVERIFY(f.TimerTarifa.isActive());
        QVERIFY(f.dialogs.Notices().isEmpty());
        QCOMPARE(f.Probes(), 3);
        QCOMPARE(f.server.Connections(), 1);
    }

    void timerTick_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<int>("probes");
        QTest::addRow("connected") << unsigned(platform::ConnectionModem) << false << 1;
        QTest::addRow("simulated connection") << 0u << true << 1;
        QTest::addRow("no connection") << 0u << false << 0;
    }

    // The timer runs once per arming, and starts an update only while a
    // connection is up (or simulated).
    void timerTick()
    {
        QFETCH(unsigned, flags);
        QFETCH(bool, simulated);
        QFETCH(int, probes);
        FlowFixture f;
        f.fake.Connectivity().SetFlags(flags);
        // The detector changes its state only with a handler to tell.
        f.detector.OnConnect = [](QObject*) {};
        f.detector.Poll();
        f.detector.SetDebugConnected(simulated);
        f.server.SetReply(FilePath, Serve(NewTariffs(), Published.addYears(-2)));
        f.TimerTarifa.start(0);
        QTRY_VERIFY(!f.TimerTarifa.isActive());
        f.WaitForTheEnd();
        QCOMPARE(f.Probes(), probes);
        QCOMPARE(f.dialogs.Notices().size(), probes == 0 ? 0 : 2);
    }

    // While an update runs, no second one starts: the timer's is skipped
    // silently, the window's is refused with its reason.
    void secondUpdateIsNotStarted()
    {
        FlowFixture f;
        f.downloader->SetReadTimeout(300);
        Reply stall = Serve(NewTariffs());
        stall.Behaviour = Reply::Mode::Stall;
        stall.SendBytes = 10;
        f.server.SetReply(FilePath, stall);
        QCOMPARE(f.flow->TariffUpdateRefusal(), QString());
        f.flow->StartTariffUpdate();
        QTRY_COMPARE(f.server.Connections(), 1);
        QVERIFY(f.flow->Running());
        QCOMPARE(f.flow->TariffUpdateRefusal(), Running);
        f.flow->StartTariffUpdate();
        f.detector.SetDebugConnected(true);
        f.TimerTarifa.start(0);
        QTRY_VERIFY(!f.TimerTarifa.isActive());
        f.WaitForTheEnd();

        QCOMPARE(f.Probes(), 1);
        QCOMPARE(f.server.Connections(), 1);
        QCOMPARE(f.dialogs.Notices(), (QStringList{Checking, CopyError}));
        QCOMPARE(f.flow->TariffUpdateRefusal(), QString());
    }

    // No update server configured: nothing probed or fetched, the reason
    // reported and logged, and not tried again.
    void noUpdateServer()
    {
        FlowFixture f;
        f.SetUrl(QString());
        QCOMPARE(f.flow->TariffUpdateRefusal(), NoServer);
        f.windows.updateLogWindowOpen = true;
        f.detector.SetDebugConnected(true);
        f.TimerTarifa.start(0);
        QTRY_VERIFY(f.dialogs.Notices() == QStringList{NoServer});
        QVERIFY(!f.flow->Running());
        QCOMPARE(f.flow->UpdateLog(), Entries({NoServer}));
        QCOMPARE(f.windows.logWindowLines, Entries({NoServer}));
        QVERIFY(!f.TimerTarifa.isActive());
        QCOMPARE(f.Probes(), 0);
        QCOMPARE(f.server.Connections(), 0);
    }

    // The update window's bar follows the download while no error came.
    void progressReachesTheUpdateWindow()
    {
        FlowFixture f;
        f.windows.tariffUpdateWindowOpen = true;
        QByteArray big = NewTariffs();
        while (big.size() < 10000)
            big += "MG001|Minas Gerais||Telemar|||0,1\r\n";
        f.server.SetReply(FilePath, Serve(big));
        f.Run();
        QVERIFY(f.windows.progress.size() >= 3);
        QCOMPARE(f.windows.progress.first(), (std::pair<int, int>(4096, int(big.size()))));
        QCOMPARE(f.windows.progress.last(), (std::pair<int, int>(int(big.size()), int(big.size()))));
        QCOMPARE(f.dialogs.Notices().last(), Loaded);
    }

    // A log window opened meanwhile shows the lines from then on; the next
    // update empties it first.
    void logWindowFollowsTheRun()
    {
        FlowFixture f;
        f.server.SetReply(FilePath, Serve(NewTariffs(), Published.addYears(-2)));
        f.Run();
        f.windows.updateLogWindowOpen = true;
        f.windows.logWindowLines = {QStringLiteral("velho")};
        f.Run();
        QVERIFY(f.windows.calls.contains(QStringLiteral("ClearUpdateLogWindow")));
        QCOMPARE(f.windows.logWindowLines, f.flow->UpdateLog());
        QCOMPARE(f.flow->UpdateLog().first(), Checking);
    }

    // Shutting down while the download waits for a silent server, the way
    // the engine shuts down: the run is cancelled at once, not left to its
    // read time-out, and the local file stays as it was.
    void shutdownDuringADownload()
    {
        FlowFixture f;
        QVERIFY(f.LocalFile());
        const QByteArray before = testsupport::ReadBytes(f.TariffFile());
        f.downloader->SetReadTimeout(90000);
        Reply stall = Serve(NewTariffs());
        stall.Behaviour = Reply::Mode::Stall;
        stall.SendBytes = 10;
        f.server.SetReply(FilePath, stall);
        f.flow->StartTariffUpdate();
        QTRY_COMPARE(f.server.Connections(), 1);
        QTRY_VERIFY(f.flow->UpdateLog().contains(Checking));
        QElapsedTimer timer;
        timer.start();
        f.flow->Close();
        f.runner.reset();
        f.downloader.reset();
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), before);
        // Nothing of the cancelled run reached the user.
        QCOMPARE(f.dialogs.Notices(), QStringList{Checking});
    }
};

QTEST_MAIN(TestTariffUpdate)
#include "tst_tariffupdate.moc"
