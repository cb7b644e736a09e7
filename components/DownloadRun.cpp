/*
 * Downloads a list of items one at a time on the run's own event loop. NextItem picks the next
 * active item, BeginItem checks protocol, address and login, and SendRequest issues a GET.
 * OnReadyRead or OnReplyFinished, whichever comes first, judges the headers once through
 * AcceptHeaders; the body then collects in memory in blocks and is written to the target through
 * SafeFile only when complete. Each item outcome goes through EndItem, which queues NextItem, and
 * FinishRun ends the run once. Cancel only sets a flag and queues HandleCancel; exceptions from
 * handlers are collected, not propagated.
 */
#include "components/DownloadRun.h"

#include "components/DownloadAnswer.h"
#include "components/DownloadBase64.h"
#include "components/DownloadProxy.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

// ReadBlocks takes only whole blocks of this size while the reply streams, so OnCopyProgress is
// raised once per 4096 bytes until the final drain.
constexpr qint64 BlockSize = 4096;

// The last segment of the URL as written: everything after its last "/" or "\".
QString DisplayName(const QString& url)
{
    const qsizetype slash = std::max(url.lastIndexOf(QLatin1Char('/')), url.lastIndexOf(QLatin1Char('\\')));
    return url.mid(slash + 1);
}

QString TargetPath(const TDownloadItem& item)
{
    // TargetFilename overrides the URL's last segment; a TargetDir is joined with "/" unless it
    // already ends in a separator, so "dl" and "a.zip" give "dl/a.zip" and "C:\dl\" gives
    // "C:\dl\a.zip".
    const QString name = item.TargetFilename.isEmpty() ? DisplayName(item.URL) : item.TargetFilename;
    if (item.TargetDir.isEmpty())
        return name;
    if (item.TargetDir.endsWith(QLatin1Char('/')) || item.TargetDir.endsWith(QLatin1Char('\\')))
        return item.TargetDir + name;
    return item.TargetDir + QLatin1Char('/') + name;
}

} // namespace

TDownloadRun::TDownloadRun(TDownloadRunSetup setup)
    : m_setup(std::move(setup))
{
}

TDownloadRun::~TDownloadRun() = default;

// Calls a bound handler with the owner as sender unless the run was abandoned; an exception it
// throws is stored in m_handlerErrors, and the run carries on with its next step.
template <class Handler, class... Args>
void TDownloadRun::Raise(const Handler& handler, Args&&... args)
{
    if (!handler || m_abandoned.load())
        return;
    try {
        handler(m_setup.Owner, std::forward<Args>(args)...);
    } catch (...) {
        m_handlerErrors.push_back(std::current_exception());
    }
}

// The manager and timer are the run's children and go with it; the one single-shot timer serves
// both the connect and the read time limit.
void TDownloadRun::Start()
{
    m_network = new QNetworkAccessManager(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TDownloadRun::OnTimeout);
    NextItem();
}

// Only sets the flag and queues HandleCancel, so the current item is ended from the run's event
// loop rather than inside the caller.
void TDownloadRun::Cancel()
{
    m_cancelRequested = true;
    QMetaObject::invokeMethod(this, "HandleCancel", Qt::QueuedConnection);
}

// Setting m_abandoned first means Raise and AskLogin call no handler from then on, not even
// OnCopyCancel or OnCopyDone.
void TDownloadRun::Abandon()
{
    m_abandoned = true;
    Cancel();
}

// Answers whether a cancel was requested, raising OnCopyCancel the first time it says so; later
// checks stay silent.
bool TDownloadRun::StopForCancel()
{
    if (!m_cancelRequested)
        return false;
    if (!m_cancelRaised) {
        m_cancelRaised = true;
        Raise(m_setup.Events.OnCopyCancel);
    }
    return true;
}

// Does nothing once the run has finished; with an item in progress, EndItem drops its reply and
// body, and its StopForCancel check finishes the run.
void TDownloadRun::HandleCancel()
{
    if (m_finished)
        return;
    // Between items the next step sees the request itself.
    if (m_index >= 0)
        EndItem();
}

void TDownloadRun::NextItem()
{
    if (StopForCancel()) {
        FinishRun();
        return;
    }
    // Inactive items are skipped without events, and m_next moves past each, so an item is begun
    // at most once per run.
    while (m_next < int(m_setup.Items.size())) {
        const int index = m_next++;
        if (m_setup.Items[size_t(index)].Active) {
            BeginItem(index);
            return;
        }
    }
    FinishRun();
}

void TDownloadRun::BeginItem(int index)
{
    m_index = index;
    // m_started counts begun items from 1 and is the file number OnCopyProgress reports, while
    // OnFileStart gets the item's index.
    ++m_started;
    TDownloadItem& item = m_setup.Items[size_t(index)];
    item.Succeeded = false;
    item.NoNewFile = false;
    // ServerFileDate starts as the item's own FileDate and is replaced only when the answer
    // carries a readable Last-Modified.
    item.ServerFileDate = item.FileDate;
    Raise(m_setup.Events.OnFileStart, index);

    if (item.Protocol != TDownloadProtocol::dpHttp) {
        Fail(DownloadErrorProtocol, QStringLiteral("Protocol not supported: ") + item.URL);
        return;
    }
    m_url = QUrl(item.URL);
    const QString scheme = m_url.scheme().toLower();
    // An address that does not parse, has no host or names another scheme raises OnURLNotFound
    // rather than an error.
    if (!m_url.isValid() || m_url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Raise(m_setup.Events.OnURLNotFound, item.URL);
        EndItem();
        return;
    }
    m_userName = item.HTTPUserID;
    m_password = item.HTTPPassword;
    // With daAlways the prompt is asked up front when either value is empty; a cancelled or
    // unbound prompt ends the item with no error event.
    if (item.Authenticate == TDownloadAuthentication::daAlways && (m_userName.isEmpty() || m_password.isEmpty()) &&
        !AskLogin(m_userName, m_password)) {
        EndItem();
        return;
    }
    SendRequest();
}

// Answers false when no prompt is bound, the run was abandoned or the handler throws (that
// exception is kept with the others); the prompt edits the run's copies, not the item's.
bool TDownloadRun::AskLogin(QString& userName, QString& password)
{
    if (!m_setup.Events.LoginPrompt || m_abandoned)
        return false;
    try {
        return m_setup.Events.LoginPrompt(m_setup.Owner, LoginCaption(m_url), userName, password);
    } catch (...) {
        m_handlerErrors.push_back(std::current_exception());
        return false;
    }
}

void TDownloadRun::SendRequest()
{
    QNetworkRequest request(m_url);
    // Always from the server itself, never from or into a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // The body as the server stores it, so that sizes and blocks are its own.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", "Downloader");
    // Redirects are followed up to 10 times, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Credentials go out on the first request whenever either is set, without waiting for a 401.
    if (!m_userName.isEmpty() || !m_password.isEmpty())
        request.setRawHeader("Authorization", BasicAuthorization(m_userName, m_password));

    // Reset per request, because a 401 retry sends a second request for the same item.
    m_headersSeen = false;
    m_timedOut = false;
    m_contentLength = 0;
    m_received = 0;
    // Chosen per item, since the proxy depends on the item's host and scheme.
    m_network->setProxy(DownloadProxy(m_url, m_setup.Proxy, m_setup.ProxyUserID, m_setup.ProxyPassword));
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TDownloadRun::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TDownloadRun::OnReplyFinished);
    // Once the server answers, only a silence counts against it.
    const auto answering = [this] { m_timer->start(m_setup.ReadTimeout); };
    connect(m_reply, &QNetworkReply::metaDataChanged, this, answering);
    connect(m_reply, &QNetworkReply::downloadProgress, this, answering);
    m_timer->start(m_setup.ConnectTimeout);
}

// Before any answer the aborted reply ends as OnURLNotFound; after the headers m_timedOut makes
// OnReplyFinished report the read limit instead of the abort's own error text.
void TDownloadRun::OnTimeout()
{
    if (!m_reply)
        return;
    m_timedOut = true;
    m_reply->abort(); // finishes the reply, and OnReplyFinished ends the item
}

// Runs once per request; it answers true only when the body should be read into a target that can
// be written, and each false has already ended, failed or resent the item.
bool TDownloadRun::AcceptHeaders()
{
    m_headersSeen = true;
    TDownloadItem& item = m_setup.Items[size_t(m_index)];
    TDownloadAnswer answer;
    answer.Status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.Headers = m_reply->rawHeaderPairs();
    const TDownloadJudgement judgement = JudgeDownloadAnswer(answer, item, bool(m_setup.Events.OnFileDateCheck));
    if (judgement.HasServerDate) {
        item.ServerFileDate = judgement.ServerDate;
        // A bound handler hears the date whatever comes next.
        if (m_setup.Events.OnFileDateCheck)
            Raise(m_setup.Events.OnFileDateCheck, m_index, judgement.ServerDate, true);
    }

    switch (judgement.Verdict) {
    case TDownloadVerdict::AskLogin:
        DropReply();
        // Each 401 prompts again and resends, so the item repeats for as long as the server
        // refuses and the user keeps answering.
        if (!AskLogin(m_userName, m_password)) {
            EndItem();
            return false;
        }
        SendRequest();
        return false;
    case TDownloadVerdict::HttpError:
        DropReply();
        // The HTTP status itself is the error code here, such as 404; other failures use the
        // DownloadError constants.
        Fail(answer.Status, QStringLiteral("Returned http error code ") + QString::number(answer.Status));
        return false;
    case TDownloadVerdict::NoFileDate:
        DropReply();
        Fail(DownloadErrorNoFileDate, QStringLiteral("No Last-Modified date from ") + item.URL);
        return false;
    case TDownloadVerdict::NotNewer:
        // Not an error: the item is marked, and EndItem still raises OnFileDone unless a cancel is
        // pending.
        item.NoNewFile = true;
        DropReply();
        Raise(m_setup.Events.OnNoNewFileFound, DisplayName(item.URL), judgement.ServerDate, judgement.ServerDate);
        EndItem();
        return false;
    case TDownloadVerdict::TooLarge:
        DropReply();
        Fail(DownloadErrorTooLarge,
             QStringLiteral("File larger than %1 bytes: ").arg(TDownloader::MaxBodySize) + item.URL);
        return false;
    case TDownloadVerdict::Copy: break;
    }
    m_contentLength = judgement.ContentLength;

    m_target = TargetPath(item);
    // An existing target is replaced unless OnCopyOverWrite clears `allow`; on a refusal EndItem
    // drops the reply.
    if (QFileInfo(m_target).exists()) {
        bool allow = true;
        Raise(m_setup.Events.OnCopyOverWrite, m_target, allow);
        if (!allow) {
            EndItem();
            return false;
        }
    }
    if (!OpenTarget()) {
        DropReply();
        Fail(DownloadErrorCannotCreateFile, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(m_target));
        return false;
    }
    return true;
}

bool TDownloadRun::OpenTarget()
{
    // The body is kept until it is complete and then replaces the target
    // whole (the program's one safe writer), so a broken transfer never
    // leaves a cut-off file. A folder that cannot take the file is refused
    // before a single byte is read.
    m_body.clear();
    const QString folder = QFileInfo(m_target).absolutePath();
    // The result of mkpath is not checked: the test on the folder that follows decides.
    QDir().mkpath(folder);
    const QFileInfo where(folder);
    return where.isDir() && where.isWritable() && !QFileInfo(m_target).isDir();
}

void TDownloadRun::OnReadyRead()
{
    if (!m_headersSeen) {
        // An error answer is let run to its end, where it is reported:
        // stopping it half-way would race the client's own end of it.
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 300) {
            // Body bytes of an error answer are discarded as they come, so nothing is kept before
            // the status is reported at the end.
            m_reply->skip(m_reply->bytesAvailable());
            return;
        }
        if (!AcceptHeaders())
            return;
    }
    ReadBlocks(false);
}

bool TDownloadRun::ReadBlocks(bool final)
{
    char block[BlockSize];
    // Whole blocks only while streaming; the final call also drains the remainder. The loop stops
    // once Fail has dropped the reply.
    while (m_reply && (m_reply->bytesAvailable() >= BlockSize || (final && m_reply->bytesAvailable() > 0))) {
        const qint64 got = m_reply->read(block, BlockSize);
        if (got <= 0)
            break;
        m_received += got;
        // Checked on bytes actually received, since the announced size may be missing: a body
        // without Content-Length is stopped in the block that crosses MaxBodySize.
        if (m_received > TDownloader::MaxBodySize) {
            DropReply();
            Fail(DownloadErrorTooLarge, QStringLiteral("File larger than %1 bytes: ").arg(TDownloader::MaxBodySize) +
                                            m_setup.Items[size_t(m_index)].URL);
            return false;
        }
        m_body.append(block, got);
        Raise(m_setup.Events.OnCopyProgress, m_started, int(m_received), int(m_contentLength));
    }
    // False when the item has already failed for size.
    return m_reply != nullptr;
}

void TDownloadRun::OnReplyFinished()
{
    m_timer->stop();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (!m_headersSeen) {
        // No answer at all: refused, unknown host, nothing in time.
        if (error != QNetworkReply::NoError &&
            !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            DropReply();
            Raise(m_setup.Events.OnURLNotFound, m_setup.Items[size_t(m_index)].URL);
            EndItem();
            return;
        }
        if (!AcceptHeaders())
            return;
    }
    // Errors after the headers, a timeout abort among them, fail the item as an interrupted
    // transfer; the partial body is discarded in EndItem.
    if (error != QNetworkReply::NoError) {
        const QString reason =
            m_timedOut ? QStringLiteral("no data for %1 ms").arg(m_setup.ReadTimeout) : m_reply->errorString();
        DropReply();
        Fail(DownloadErrorTransfer, QStringLiteral("Transfer interrupted: ") + reason);
        return;
    }
    if (!ReadBlocks(true))
        return;
    // With a known size a short or long body fails: 3000 of 4096 announced bytes gives "Transfer
    // interrupted: 3000 of 4096 bytes".
    if (m_contentLength > 0 && m_received != m_contentLength) {
        DropReply();
        Fail(DownloadErrorTransfer,
             QStringLiteral("Transfer interrupted: %1 of %2 bytes").arg(m_received).arg(m_contentLength));
        return;
    }
    // The read that finds the end reports the total once more.
    Raise(m_setup.Events.OnCopyProgress, m_started, int(m_received), int(m_contentLength));
    DropReply();
    // A cancel that arrived during the transfer leaves the target untouched even though the body
    // is complete.
    if (m_cancelRequested) {
        EndItem();
        return;
    }
    // Runs may overlap on one target, so one run never clears what looks
    // like another's unfinished write.
    SafeFile::TOptions options;
    options.SweepLeftovers = false;
    // Any non-empty answer from SafeFile::Write is taken as failure.
    if (!SafeFile::Write(m_target, m_body, options).isEmpty()) {
        Fail(DownloadErrorCannotCreateFile, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(m_target));
        return;
    }
    // An empty body is still written, but the item does not count as succeeded.
    m_setup.Items[size_t(m_index)].Succeeded = m_received > 0;
    EndItem();
}

// Raises OnError with the code and OnErrorInfo with code and text, then ends the item like any
// other outcome.
void TDownloadRun::Fail(int code, const QString& info)
{
    Raise(m_setup.Events.OnError, code);
    Raise(m_setup.Events.OnErrorInfo, code, info);
    EndItem();
}

// A second call does nothing. The reply is disconnected before the abort, so neither its finished
// signal nor a late readyRead reaches this run; deletion is deferred because this may run inside
// the reply's own signal.
void TDownloadRun::DropReply()
{
    m_timer->stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

// Every item outcome passes through here once: it drops reply and body, marks a cancelled item as
// failed, then finishes the run on cancel or raises OnFileDone.
void TDownloadRun::EndItem()
{
    DropReply();
    m_body.clear(); // a body not written is thrown away; the target stays as it was
    if (m_cancelRequested)
        m_setup.Items[size_t(m_index)].Succeeded = false;

    const int index = m_index;
    m_index = -1;
    if (StopForCancel()) {
        FinishRun();
        return;
    }
    Raise(m_setup.Events.OnFileDone, index);
    // The next item starts from the event loop, not from inside this one's
    // network callbacks.
    QMetaObject::invokeMethod(this, &TDownloadRun::NextItem, Qt::QueuedConnection);
}

// Guarded by m_finished, so OnCopyDone and Finished come once even when NextItem and HandleCancel
// both reach it.
void TDownloadRun::FinishRun()
{
    if (m_finished)
        return;
    m_finished = true;
    DropReply();
    Raise(m_setup.Events.OnCopyDone);
    // Deleted with the thread's deferred deletions, after this call returns.
    if (m_network)
        m_network->deleteLater();
    m_network = nullptr;
    Q_EMIT Finished();
    // The run's last word: nothing here is touched after it.
    m_ended.store(true, std::memory_order_release);
}
