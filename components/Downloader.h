#pragma once

#include "components/DownloadLogin.h"
#include "components/Events.h"
#include "core/DateTime.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;
class TDownloadRun;

enum class TDownloadAuthentication { daNever, daAlways, daAuto };
enum class TDownloadHTTPCommand { hcPost, hcPut };
enum class TDownloadProtocol { dpHttp, dpFtp, dpFile, dpFtpUpload, dpHttpUpload };

// One file to copy. Only the HTTP download (dpHttp) is built; an item of
// another protocol ends with OnError (DownloadErrorProtocol).
struct TDownloadItem {
    bool Active = true; // inactive items are skipped
    TDownloadAuthentication Authenticate = TDownloadAuthentication::daNever;
    bool CopyNewerOnly = false; // download only when the server's file is newer than FileDate
    TDateTime FileDate = 0;
    QString FTPHost;
    QString FTPUserID;
    QString FTPPassword;
    int FTPPort = 21;
    TDownloadHTTPCommand HTTPCommand = TDownloadHTTPCommand::hcPost;
    TDownloadProtocol Protocol = TDownloadProtocol::dpHttp;
    QString TargetDir;      // folder to write into
    QString TargetFilename; // empty: the last segment of URL
    QString URL;
    QString HTTPUserID; // Basic authorisation when either is set
    QString HTTPPassword;

    // What the last run did with the item (written back on the owner's thread
    // when the run ends, as long as the list was not cleared or added to).
    bool Succeeded = false;       // the whole body arrived and replaced the target
    bool NoNewFile = false;       // the server's file was not newer than FileDate
    TDateTime ServerFileDate = 0; // the server's Last-Modified, else FileDate
};

// The items of a downloader, in order. A reference to an item holds until the
// next Add or Clear.
class TDownloadItems final {
public:
    void Clear();
    TDownloadItem& Add();
    int Count() const { return int(m_items.size()); }
    TDownloadItem& operator[](int index) { return m_items.at(size_t(index)); }
    const TDownloadItem& operator[](int index) const { return m_items.at(size_t(index)); }
    const std::vector<TDownloadItem>& All() const { return m_items; }
    // Changes with every Clear and Add: a run writes its results back only
    // into the list it was started with.
    quint64 Generation() const { return m_generation; }

private:
    std::vector<TDownloadItem> m_items;
    quint64 m_generation = 0;
};

// The texts and switches of the progress dialog. The program keeps the
// dialog hidden and this component builds none: they are carried for a
// caller that shows one, and change nothing here.
struct TDownloadDialog {
    bool AlwaysOnTop = false;
    QString DlgCancel = QStringLiteral("Cancel");
    QString DlgCaption = QStringLiteral("Downloading");
    QString DlgCompleted = QStringLiteral("completed");
    QString DlgFileLabel = QStringLiteral("File :");
    QString DlgFileOfLabel = QStringLiteral("of");
    QString DlgFromServerLabel = QStringLiteral("from");
    QString DlgToServerLabel = QStringLiteral("to");
    QString DlgProgressLabel = QStringLiteral("Progress :");
    QString DlgRateLabel = QStringLiteral("Transfer rate :");
    QString DlgTimeLabel = QStringLiteral("Estimated time left :");
    QString DlgCopying = QStringLiteral("Copying");
    QString DlgDwnload = QStringLiteral("Downloading");
    QString DlgUpload = QStringLiteral("Uploading");
    QString DlgOpenFile = QStringLiteral("Open file");
    QString DlgOpenFolder = QStringLiteral("Open folder");
    bool ShowDialog = true;
    bool ShowOpenFile = false;
    bool ShowOpenFolder = false;
    bool ShowCompletion = false;
    bool ShowFileName = true;
    bool ShowServer = true;
    bool ShowTime = false;

    // The values the program keeps for its downloader: Portuguese texts,
    // always on top, the dialog, file name and server hidden.
    static TDownloadDialog ProgramValues();
};

// OnError codes besides the HTTP status (300 and above).
inline constexpr int DownloadErrorCannotCreateFile = 3; // "Cannot create file " + path
inline constexpr int DownloadErrorTransfer = 4;         // "Transfer interrupted: " + reason
inline constexpr int DownloadErrorTooLarge = 5;         // "File larger than 1048576 bytes: " + URL
inline constexpr int DownloadErrorNoFileDate = 6;       // "No Last-Modified date from " + URL
inline constexpr int DownloadErrorProtocol = 7;         // "Protocol not supported: " + URL

// Events of a run, raised on the run's thread with the downloader as Sender.
using TDownloadIndexEvent = std::function<void(QObject* Sender, int idx)>;
using TDownloadURLEvent = std::function<void(QObject* Sender, const QString& url)>;
using TDownloadErrorEvent = std::function<void(QObject* Sender, int ErrorCode)>;
using TDownloadErrorInfoEvent = std::function<void(QObject* Sender, int ErrorCode, const QString& ErrorInfo)>;
using TDownloadNoNewFileEvent =
    std::function<void(QObject* Sender, const QString& tgtfile, TDateTime curdate, TDateTime newdate)>;
using TDownloadFileDateCheckEvent = std::function<void(QObject* Sender, int idx, TDateTime newdate, bool allow)>;
using TDownloadOverWriteEvent = std::function<void(QObject* Sender, const QString& tgtfile, bool& allow)>;
using TDownloadProgressEvent = std::function<void(QObject* Sender, int fileidx, int size, int totsize)>;

// The events of a downloader and its login prompt, kept together so that a
// run takes one copy of them all.
struct TDownloadEvents {
    TDownloadIndexEvent OnFileStart;
    TDownloadURLEvent OnURLNotFound;
    TDownloadErrorEvent OnError;
    TDownloadErrorInfoEvent OnErrorInfo;
    TDownloadNoNewFileEvent OnNoNewFileFound;
    TDownloadFileDateCheckEvent OnFileDateCheck;
    TDownloadOverWriteEvent OnCopyOverWrite;
    TDownloadProgressEvent OnCopyProgress;
    TDownloadIndexEvent OnFileDone;
    TNotifyEvent OnCopyDone;
    TNotifyEvent OnCopyCancel;
    TNotifyEvent OnConnectError; // network shares only: never raised by the HTTP download
    TDownloadLoginPrompt LoginPrompt;
};

// Copies a list of files from the Internet to local folders on a thread of its
// own, reporting every step through events. What the program uses is the HTTP
// download, in full:
//
//   for every active item, in order (inactive ones raise nothing):
//     OnFileStart(idx)
//     another protocol than dpHttp → OnError/OnErrorInfo (DownloadErrorProtocol)
//     GET the URL (redirects followed, caches bypassed, Basic authorisation
//       when the item has a user name or password; the login prompt asked
//       first with daAlways and a name or password missing, and on a 401
//       with daAlways or daAuto; a cancelled prompt ends the item quietly)
//       no answer at all (refused, unknown host, no headers in time) → OnURLNotFound(url)
//       status 300 or above → OnError(status), OnErrorInfo(status, "Returned http error code N")
//     with CopyNewerOnly (or an OnFileDateCheck handler) the Last-Modified date,
//       compared as the server sends it (Greenwich time) with FileDate, to the
//       millisecond:
//       missing → OnError/OnErrorInfo (DownloadErrorNoFileDate)
//       handler bound → OnFileDateCheck(idx, date, allow), then downloaded anyway
//       not later than FileDate → OnNoNewFileFound(name, date, date)
//     a Content-Length above MaxBodySize → OnError/OnErrorInfo (DownloadErrorTooLarge)
//     the target exists → OnCopyOverWrite(path, allow); false skips the item
//     the body, in blocks of 4096 bytes (the last one shorter), each followed
//       by OnCopyProgress(fileidx, received, content length or 0), and once
//       more after the end with the same total; it is kept until the whole
//       body has arrived and then replaces the target in one step through
//       the program's safe writer (missing folders are created), so a broken
//       transfer never leaves a cut-off file: the old one stays. A transfer that breaks
//       off, stalls or grows past MaxBodySize → OnError/OnErrorInfo
//       (DownloadErrorTransfer, DownloadErrorTooLarge); a file that cannot be
//       created or written → OnError/OnErrorInfo (DownloadErrorCannotCreateFile)
//     OnFileDone(idx), unless the run was cancelled
//   OnCopyDone, once, whatever happened to the items.
//
// The run has its own thread with its own event loop and its own
// QNetworkAccessManager; every event is raised on that thread (the handlers
// hand to the main thread what touches tables, windows or notices). An error
// thrown by a handler does not stop the run; it is shown in the program's
// error box when the run has ended.
// Runs may overlap; each works on a copy of the items taken by Execute.
class TDownloader final : public QObject, public TDownloadEvents {
    Q_OBJECT

public:
    // The largest body a download accepts: far above any file the program
    // fetches, small enough that a runaway answer cannot fill the disk.
    static constexpr qint64 MaxBodySize = 1024 * 1024;

    explicit TDownloader(QObject* parent = nullptr);
    // Cancels the runs still going, without raising further events, and
    // waits for their threads.
    ~TDownloader() override;

    TDownloadItems& Items() { return m_items; }
    const TDownloadItems& Items() const { return m_items; }

    const TDownloadDialog& Dialog() const { return m_dialog; }
    void SetDialog(const TDownloadDialog& dialog) { m_dialog = dialog; }

    // A proxy "host:port" for HTTP; empty uses the system's settings (the
    // http_proxy/no_proxy environment; see DownloadProxy). The proxy user
    // name and password are given to that proxy, never to the server.
    QString Proxy() const { return m_proxy; }
    void SetProxy(const QString& value) { m_proxy = value; }
    QString ProxyUserID() const { return m_proxyUserID; }
    void SetProxyUserID(const QString& value) { m_proxyUserID = value; }
    QString ProxyPassword() const { return m_proxyPassword; }
    void SetProxyPassword(const QString& value) { m_proxyPassword = value; }
    // Carried for FTP and for keeping authenticated connections alive; the
    // HTTP client here keeps connections alive anyway.
    bool FTPPassive() const { return m_ftpPassive; }
    void SetFTPPassive(bool value) { m_ftpPassive = value; }
    bool HTTPKeepAliveAuthentication() const { return m_keepAliveAuthentication; }
    void SetHTTPKeepAliveAuthentication(bool value) { m_keepAliveAuthentication = value; }

    // Milliseconds allowed to connect and receive the answer's headers
    // (30 s), and the longest silence while the body arrives (30 s).
    int ConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
    int ReadTimeout() const { return m_readTimeout; }
    void SetReadTimeout(int ms) { m_readTimeout = ms; }

    // Starts a run on a new thread and returns at once.
    void Execute();
    // Asks the runs going to stop, as the progress dialog's cancel button
    // does: OnCopyCancel, the current item's partial file thrown away, no
    // OnFileDone, then OnCopyDone. Like every member, called on the
    // downloader's own thread.
    void Cancel();
    // A run is going (its thread has not finished).
    bool Running() const { return !m_runs.empty(); }

private:
    struct Run {
        QThread* thread;
        TDownloadRun* run;
    };

    // On this thread once a run's thread has finished: its results into the
    // items, and its handlers' errors into the error box.
    void RunFinished(QThread* thread);

    TDownloadItems m_items;
    TDownloadDialog m_dialog;
    QString m_proxy;
    QString m_proxyUserID;
    QString m_proxyPassword;
    bool m_ftpPassive = false;
    bool m_keepAliveAuthentication = false;
    int m_connectTimeout = 30000;
    int m_readTimeout = 30000;
    std::vector<Run> m_runs;
};
