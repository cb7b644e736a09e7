#include "app/TariffUpdate.h"

#include "app/EngineWindows.h"
#include "components/Downloader.h"
#include "components/HKProgressBr.h"
#include "components/NetDetect.h"
#include "components/ping_funcs.h"
#include "core/Format.h"
#include "core/UserDialogs.h"
#include "data/TariffFile.h"
#include "data/uDM.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTariffUpdate, "pulsim.tariffupdate", QtWarningMsg)

namespace {

const QString Checking = QStringLiteral("Verificando se existem novas atualizações de tarifa...");
const QString NoInternet = QStringLiteral("Não há conexão com a Internet!");
const QString NoServer = QStringLiteral("Nenhum servidor de atualização de tarifas está configurado.");
const QString AlreadyRunning = QStringLiteral("Uma atualização de tarifas já está em andamento.");

// Dates of the no-new-file line, with the regional separators.
QString LogDate(TDateTime value)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), value);
}

} // namespace

TTariffUpdate::TTariffUpdate(TDM& dm, platform::IClock& clock, platform::IIcmp& icmp, platform::IRegistry& registry,
                             const QString& programFolder, TNetDetect& NetDetect1, THKProgressBar& HKPBTarifa,
                             TDownloader& Downloader1, ITariffUpdateWindows& windows, QTimer& TimerTarifa)
    : m_dm(dm)
    , m_clock(clock)
    , m_icmp(icmp)
    , m_server(registry)
    , m_programFolder(programFolder)
    , NetDetect1(NetDetect1)
    , HKPBTarifa(HKPBTarifa)
    , Downloader1(Downloader1)
    , m_windows(windows)
    , TimerTarifa(TimerTarifa)
{
}

// ---- Starting ----

void TTariffUpdate::TimerTarifaTimer()
{
    TimerTarifa.stop();
    if (NetDetect1.Connected() || NetDetect1.DebugConnected())
        StartTariffUpdate();
}

bool TTariffUpdate::Running() const
{
    return HKPBTarifa.RunningJobs() > 0 || Downloader1.Running();
}

QString TTariffUpdate::TariffUpdateRefusal()
{
    if (Running())
        return AlreadyRunning;
    if (m_server.TariffFileUrl().isEmpty())
        return NoServer;
    return QString();
}

void TTariffUpdate::StartTariffUpdate()
{
    // A second update would download over the same Tarifas.dat and write into
    // the same log while the first one still runs.
    if (Running()) {
        qCInfo(lcTariffUpdate) << "an update is running; no second one started";
        return;
    }
    m_url = m_server.TariffFileUrl();
    if (m_url.isEmpty()) {
        // Nothing to probe for and nothing to fetch; retrying would not
        // change that.
        ResetLog();
        Report(NoServer);
        return;
    }
    m_probeAddress = m_server.ProbeAddress();
    qCInfo(lcTariffUpdate) << "tariff update started";
    HKPBTarifa.Execute(false);
}

// ---- The job, on the runner's thread ----

void TTariffUpdate::HKPBTarifaProcessItem()
{
    if (!ServerReachable(m_icmp, m_probeAddress)) {
        HKPBTarifa.Synchronize([this] { NoConnection(); });
        return;
    }
    HKPBTarifa.Synchronize([this] { BeginDownload(); });
}

void TTariffUpdate::NoConnection()
{
    // Tried again after the same wait, for as long as the line stays up.
    TimerTarifa.start();
    if (m_updateLog)
        m_updateLog->append(NoInternet);
    qCInfo(lcTariffUpdate) << "update server not reachable; tried again later";
}

TDateTime TTariffUpdate::LocalFileDate()
{
    const QFileInfo local(TariffFilePath(m_programFolder));
    if (!local.isFile())
        return m_clock.Now() - 360;
    // The server's date is Greenwich time, to the second, and the downloader
    // compares the two as they stand: the local date is given the same way,
    // or every update within a few hours of a new file (three in Brazil)
    // would fetch and import it again, undoing the user's own price changes.
    QDateTime modified = local.lastModified().toUTC();
    const QTime time = modified.time();
    modified.setTime(QTime(time.hour(), time.minute(), time.second()));
    return FromQDateTime(modified);
}

void TTariffUpdate::BeginDownload()
{
    const TDateTime fileDate = LocalFileDate();
    ResetLog();
    UpdateFoundNewFile = true;
    UpdateHadError = false;

    Downloader1.Items().Clear();
    TDownloadItem& item = Downloader1.Items().Add();
    item.URL = m_url;
    item.TargetDir = m_programFolder;
    item.TargetFilename = QStringLiteral("Tarifas.dat");
    item.CopyNewerOnly = true;
    item.FileDate = fileDate;
    m_fileDate = fileDate;

    NotifyUser(Checking);
    // The job ends here; the download goes on on its own thread.
    qCInfo(lcTariffUpdate).noquote() << "downloading" << m_url;
    Downloader1.Execute();
}

// ---- The download's events, on its thread ----

void TTariffUpdate::ToMainThread(std::function<void()> step)
{
    (void)m_steps.Send(std::move(step));
}

void TTariffUpdate::Downloader1FileStart(QObject*, int)
{
    ToMainThread([this] { Log(Checking); });
}

void TTariffUpdate::Downloader1URLNotFound(QObject*, const QString&)
{
    ToMainThread([this] {
        UpdateHadError = true;
        Log(QStringLiteral("O arquivo de atualização não foi encontrado no servidor. Se isso acontecer com "
                           "freqüência, contate o suporte."));
    });
}

void TTariffUpdate::Downloader1Error(QObject*, int)
{
    ToMainThread([this] {
        UpdateHadError = true;
        Log(QStringLiteral("Não foi possível obter o arquivo de atualização. Se isso ocorrer com muita freqüência, "
                           "contate o suporte."));
    });
}

void TTariffUpdate::Downloader1ConnectError(QObject*)
{
    ToMainThread([this] {
        UpdateHadError = true;
        Log(QStringLiteral("Não foi possível conectar ao servidor para obter a atualização. Se isso ocorrer com "
                           "muita freqüência, contate o suporte."));
    });
}

void TTariffUpdate::Downloader1NoNewFileFound(QObject*, const QString&, TDateTime, TDateTime newdate)
{
    ToMainThread([this, newdate] {
        UpdateFoundNewFile = false;
        Log(QStringLiteral("Não há novas atualizações de tarifa. Data do arquivo no servidor: ") + LogDate(newdate) +
            QStringLiteral(". Data do arquivo no cliente: ") + LogDate(m_fileDate));
    });
}

void TTariffUpdate::Downloader1CopyOverWrite(QObject*, const QString&, bool&)
{
    // The file is always replaced (the downloader replaces it only once the
    // whole new file is in).
    ToMainThread([this] {
        if (!UpdateHadError)
            Log(QStringLiteral("O arquivo de atualização existente foi substituído com sucesso."));
    });
}

void TTariffUpdate::Downloader1CopyProgress(QObject*, int, int size, int totsize)
{
    ToMainThread([this, size, totsize] {
        if (m_windows.TariffUpdateWindowOpen() && !UpdateHadError)
            m_windows.SetTariffUpdateProgress(size, totsize);
    });
}

void TTariffUpdate::Downloader1CopyDone(QObject*)
{
    bool downloaded = false;
    ToMainThread([this, &downloaded] { downloaded = ReportCopyDone(); });
    // Two steps, so that the main thread takes its pending events (the
    // notice shows) before the import.
    if (downloaded)
        ToMainThread([this] { ImportDownloadedFile(); });
}

// ---- The end of a download, on the main thread ----

bool TTariffUpdate::ReportCopyDone()
{
    if (UpdateHadError) {
        Report(QStringLiteral("Ocorreu um erro durante a cópia do arquivo de atualização do servidor. Se isso "
                              "acontecer com freqüência, contate o suporte."));
        if (!m_windows.UpdateLogWindowOpen() &&
            AskYesNo(QStringLiteral("Ocorreram erros durante a atualização de tarifas. Deseja ver um log do "
                                    "processo de atualização?")))
            m_windows.ShowUpdateLogWindow(UpdateLog());
        return false;
    }
    if (UpdateFoundNewFile) {
        Report(QStringLiteral("Arquivo de atualização obtido com sucesso. Processando as atualizações..."));
        return true;
    }
    Report(QStringLiteral("Não há novas atualizações de tarifa no momento."));
    return false;
}

void TTariffUpdate::ImportDownloadedFile()
{
    // The importer reads and checks the whole file first: an empty, cut-off
    // or damaged file changes no tariff.
    if (!ImportTariffFile(m_dm, m_programFolder)) {
        qCWarning(lcTariffUpdate) << "the downloaded tariff file was refused";
        Report(QStringLiteral("Ocorreu um erro ao processar o arquivo de atualização. Se isso ocorrer com "
                              "freqüência, contate o suporte."));
        return;
    }
    const TDateTime today = DateOf(m_clock.Now());
    m_dm.ChangeSettings([this, today] { m_dm.cdsConfigDataAtualizacao->SetAsDateTime(today); });
    qCInfo(lcTariffUpdate) << "tariffs updated";
    Report(QStringLiteral("Arquivo de atualização carregado... As tarifas foram atualizadas com sucesso!"));
}

// ---- The log ----

void TTariffUpdate::ResetLog()
{
    m_updateLog.emplace();
    if (m_windows.UpdateLogWindowOpen())
        m_windows.ClearUpdateLogWindow();
}

void TTariffUpdate::Log(const QString& text)
{
    // Every entry is followed by an empty line, in the log and in an open
    // log window alike.
    const QStringList lines{text, QString()};
    if (!m_updateLog)
        m_updateLog.emplace();
    *m_updateLog += lines;
    if (m_windows.UpdateLogWindowOpen())
        m_windows.AppendToUpdateLogWindow(lines);
}

void TTariffUpdate::Report(const QString& text)
{
    NotifyUser(text);
    Log(text);
}

// ---- Shutdown ----

void TTariffUpdate::Close()
{
    m_steps.Close();
}
