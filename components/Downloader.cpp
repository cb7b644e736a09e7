/*
 * Runs each copy on a new thread with a snapshot of the items, settings and handlers, then folds
 * the results back on the owner's thread. Execute builds the setup and moves the run to its
 * thread, whose `started` signal calls Start. The run's Finished quits that thread, and the
 * thread's `finished` signal brings RunFinished back here. RunFinished copies results only into an
 * unchanged item list and passes each handler error to HandleException. The destructor abandons
 * the runs and waits for their threads.
 */
#include "components/Downloader.h"

#include "components/DownloadRun.h"

#include "core/Errors.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

void TDownloadItems::Clear()
{
    m_items.clear();
    // Changing the generation makes a run started before this Clear skip writing its results back.
    ++m_generation;
}

TDownloadItem& TDownloadItems::Add()
{
    ++m_generation;
    return m_items.emplace_back();
}

TDownloadDialog TDownloadDialog::ProgramValues()
{
    TDownloadDialog dialog;
    dialog.AlwaysOnTop = true;
    dialog.DlgCaption = QStringLiteral("Baixando ...");
    dialog.DlgCompleted = QStringLiteral("Completado!");
    dialog.DlgFileLabel = QStringLiteral("Arquivo:");
    dialog.DlgFileOfLabel = QStringLiteral("de");
    dialog.DlgFromServerLabel = QStringLiteral("de");
    dialog.DlgToServerLabel = QStringLiteral("para");
    dialog.DlgProgressLabel = QStringLiteral("Progresso:");
    dialog.DlgRateLabel = QStringLiteral("Taxa de transferência:");
    dialog.DlgTimeLabel = QStringLiteral("Tempo restante estimado:");
    dialog.DlgCopying = QStringLiteral("Copiando");
    dialog.DlgDwnload = QStringLiteral("Baixando");
    dialog.DlgUpload = QStringLiteral("Enviando");
    dialog.DlgOpenFile = QStringLiteral("Abrir arquivo");
    dialog.DlgOpenFolder = QStringLiteral("Abrir pasta");
    dialog.ShowDialog = false;
    dialog.ShowFileName = false;
    dialog.ShowServer = false;
    return dialog;
}

TDownloader::TDownloader(QObject* parent)
    : QObject(parent)
{
}

TDownloader::~TDownloader()
{
    std::vector<Run> runs;
    // Emptying m_runs first means a RunFinished delivered by sendPostedEvents below finds no match
    // and returns, so it never deletes these runs a second time.
    runs.swap(m_runs);
    for (const Run& run : runs)
        run.run->Abandon();
    for (const Run& run : runs) {
        // A handler of the run may be waiting for this thread to carry out
        // a step for it; carry those out while waiting.
        while (!run.thread->wait(10))
            QCoreApplication::sendPostedEvents();
        (void)run.run->Ended();
        delete run.run;
        delete run.thread;
    }
}

void TDownloader::Execute()
{
    TDownloadRunSetup setup;
    setup.Owner = this;
    setup.Items = m_items.All();
    setup.Generation = m_items.Generation();
    setup.Proxy = m_proxy;
    setup.ProxyUserID = m_proxyUserID;
    setup.ProxyPassword = m_proxyPassword;
    setup.ConnectTimeout = m_connectTimeout;
    setup.ReadTimeout = m_readTimeout;
    setup.Events = *this;

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("Downloader"));
    auto* run = new TDownloadRun(std::move(setup));
    run->moveToThread(thread);
    connect(thread, &QThread::started, run, &TDownloadRun::Start);
    // A direct connection quits the loop from the run's own thread when Finished is emitted,
    // without waiting for this thread's event loop.
    connect(run, &TDownloadRun::Finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] { RunFinished(thread); });
    m_runs.push_back({thread, run});
    thread->start();
}

void TDownloader::Cancel()
{
    for (const Run& run : m_runs)
        run.run->Cancel();
}

void TDownloader::RunFinished(QThread* thread)
{
    const auto it =
        std::find_if(m_runs.begin(), m_runs.end(), [thread](const Run& run) { return run.thread == thread; });
    if (it == m_runs.end())
        return;
    const Run run = *it;
    m_runs.erase(it);
    // Once the run has ended, what it wrote is this thread's to read.
    run.thread->wait();
    std::vector<std::exception_ptr> errors;
    if (run.run->Ended()) {
        // After a Clear or Add since Execute, e.g. generation 3 against 4, the results are
        // dropped.
        if (run.run->Generation() == m_items.Generation()) {
            const std::vector<TDownloadItem>& results = run.run->Items();
            // Bounded by both lists, so a size mismatch cannot index past either.
            for (int index = 0; index < m_items.Count() && index < int(results.size()); ++index) {
                TDownloadItem& item = m_items[index];
                item.Succeeded = results[size_t(index)].Succeeded;
                item.NoNewFile = results[size_t(index)].NoNewFile;
                item.ServerFileDate = results[size_t(index)].ServerFileDate;
            }
        }
        errors = run.run->HandlerErrors();
    }
    delete run.run;
    delete run.thread;
    // Errors are raised only after the run is deleted, one HandleException each, in the order the
    // run recorded them.
    for (const std::exception_ptr& error : errors) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            HandleException();
        }
    }
}
