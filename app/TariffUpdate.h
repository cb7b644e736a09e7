#pragma once

#include "components/UpdateServer.h"
#include "core/DateTime.h"
#include "core/ThreadSteps.h"
#include "platform/Platform.h"

#include <QString>
#include <QStringList>

#include <optional>

class ITariffUpdateWindows;
class QObject;
class QTimer;
class TDM;
class TDownloader;
class THKProgressBar;
class TNetDetect;

// The tariff update: brings cdsTarifas up to date from the update server, some
// time after each connection comes up (TimerTarifa) and whenever the user asks
// in the update window. It probes the update server, has the downloader fetch
// the tariff file into the program folder only when the server's copy is newer
// than the local Tarifas.dat, imports it, and tells the user how it went.
// Every step goes to the update log, which the log window shows.
//
// Threads. The job (HKPBTarifaProcessItem) runs on HKPBTarifa's worker thread:
// it probes the server there and hands the rest to the main thread through
// HKPBTarifa.Synchronize. The download runs on the downloader's own thread,
// where its events arrive; each Downloader1... handler hands its step to the
// main thread and waits for it, so the log, the windows, the notices and the
// tables are touched only there, in the order the events came. The import
// itself runs on the main thread. Close() is the first thing to happen at
// shutdown: from then on the download's steps are dropped unrun.
//
// One update at a time. While one runs (its job, then its download), the
// timer's run is skipped silently and the window's button is refused with
// TariffUpdateRefusal()'s text, instead of starting a second download over
// the same Tarifas.dat and the same log.
//
// Without a tariff URL (no update server is configured, the default) nothing
// is probed or fetched: a run reports "Nenhum servidor de atualização de
// tarifas está configurado." and the timer is not armed again.
class TTariffUpdate final {
public:
    TTariffUpdate(TDM& dm, platform::IClock& clock, platform::IIcmp& icmp, platform::IRegistry& registry,
                  const QString& programFolder, TNetDetect& NetDetect1, THKProgressBar& HKPBTarifa,
                  TDownloader& Downloader1, ITariffUpdateWindows& windows, QTimer& TimerTarifa);
    TTariffUpdate(const TTariffUpdate&) = delete;
    TTariffUpdate& operator=(const TTariffUpdate&) = delete;

    // The tick of TimerTarifa.
    void TimerTarifaTimer();
    // Starts an update in the background and returns at once; nothing when
    // one is running.
    void StartTariffUpdate();
    // Why an update cannot start now, in the words of the information box,
    // or empty when it can.
    QString TariffUpdateRefusal();
    // An update is running: its job, or the download it started.
    bool Running() const;

    // The log of the latest update (empty before the first).
    QStringList UpdateLog() const { return m_updateLog.value_or(QStringList()); }

    // The job, on HKPBTarifa's worker thread.
    void HKPBTarifaProcessItem();

    // Handlers of Downloader1's events, on the download's thread.
    void Downloader1FileStart(QObject* Sender, int idx);
    void Downloader1URLNotFound(QObject* Sender, const QString& url);
    void Downloader1Error(QObject* Sender, int ErrorCode);
    void Downloader1ConnectError(QObject* Sender);
    void Downloader1NoNewFileFound(QObject* Sender, const QString& tgtfile, TDateTime curdate, TDateTime newdate);
    void Downloader1CopyOverWrite(QObject* Sender, const QString& tgtfile, bool& allow);
    void Downloader1CopyProgress(QObject* Sender, int fileidx, int size, int totsize);
    void Downloader1CopyDone(QObject* Sender);

    // Shutdown: the download's steps are dropped from now on. The engine
    // then destroys HKPBTarifa and Downloader1 (which wait for their threads)
    // before this flow.
    void Close();

private:
    // Runs `step` on the main thread and waits for it; dropped after Close().
    void ToMainThread(std::function<void()> step);

    // ---- Main thread ----
    void NoConnection();
    void BeginDownload();
    // The local Tarifas.dat's date, which the server's copy must be newer than.
    TDateTime LocalFileDate();
    // True when a new file was downloaded and is to be imported.
    bool ReportCopyDone();
    void ImportDownloadedFile();
    void ResetLog();
    void Log(const QString& text);
    void Report(const QString& text);

    TDM& m_dm;
    platform::IClock& m_clock;
    platform::IIcmp& m_icmp;
    TUpdateServer m_server;
    QString m_programFolder;
    TNetDetect& NetDetect1;
    THKProgressBar& HKPBTarifa;
    TDownloader& Downloader1;
    ITariffUpdateWindows& m_windows;
    QTimer& TimerTarifa;
    TStepReceiver m_steps;

    // Read by the job; written only while no update runs.
    QString m_probeAddress;
    QString m_url;

    // Main thread only.
    std::optional<QStringList> m_updateLog; // created by the first update
    bool UpdateHadError = false;
    bool UpdateFoundNewFile = false;
    TDateTime m_fileDate = 0;
};
