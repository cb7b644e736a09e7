#pragma once

#include "components/Downloader.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <exception>

class QNetworkAccessManager;
class QNetworkReply;

// What a run works with: a copy of the downloader's items, settings and
// handlers, taken when it starts, so that the owner may change its own
// meanwhile without either side seeing the other half-way.
struct TDownloadRunSetup {
    TDownloader* Owner = nullptr;
    std::vector<TDownloadItem> Items;
    quint64 Generation = 0;
    QString Proxy;
    QString ProxyUserID;
    QString ProxyPassword;
    int ConnectTimeout = 30000;
    int ReadTimeout = 30000;

    TDownloadEvents Events;
};

// One copy run of a TDownloader. It lives on its own thread, whose event loop
// drives the HTTP client; Start begins it, and it emits Finished (on its
// thread) after OnCopyDone. Cancel and Abandon may be called from any thread.
class TDownloadRun final : public QObject {
    Q_OBJECT

public:
    explicit TDownloadRun(TDownloadRunSetup setup);
    ~TDownloadRun() override;

    void Start();
    void Cancel();
    // Cancels and raises no more events: the owner is going away.
    void Abandon();

    // True once the run has ended. Reading it is what makes everything the
    // run wrote visible to the thread that reads it next (an acquire of the
    // run's last store, which ThreadSanitizer follows too).
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }
    // Once ended: the items with what the run recorded in them, and the
    // errors its handlers threw, in order.
    quint64 Generation() const { return m_setup.Generation; }
    const std::vector<TDownloadItem>& Items() const { return m_setup.Items; }
    const std::vector<std::exception_ptr>& HandlerErrors() const { return m_handlerErrors; }

Q_SIGNALS:
    void Finished();

private:
    // Queued by name from Cancel: the call carries no data between the
    // threads, so it needs no hand-over of its own.
    Q_INVOKABLE void HandleCancel();

    void NextItem();
    void BeginItem(int index);
    void SendRequest();
    void OnReadyRead();
    void OnReplyFinished();
    void OnTimeout();
    // True when a cancel was asked for; raises OnCopyCancel the first time.
    bool StopForCancel();

    // Reads the answer's headers and decides what to do with the body;
    // false when the item ended there.
    bool AcceptHeaders();
    bool AskLogin(QString& userName, QString& password);
    // Makes the target's folder and checks that a file can be written there.
    bool OpenTarget();
    // Reads blocks of up to 4096 bytes: only whole blocks while the body
    // still arrives (`final` false), everything left at its end.
    bool ReadBlocks(bool final);
    void Fail(int code, const QString& info);
    // Records the item's result, and goes on with the next item or ends the
    // run when a cancel was asked for.
    void EndItem();
    void DropReply();
    void FinishRun();

    template <class Handler, class... Args>
    void Raise(const Handler& handler, Args&&... args);

    TDownloadRunSetup m_setup;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_ended{false};
    bool m_cancelRaised = false;
    std::vector<std::exception_ptr> m_handlerErrors;
    bool m_finished = false;

    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr; // the connect and read time-outs
    int m_next = 0;            // the next item to look at
    int m_index = -1;          // the item being copied, -1 between items
    int m_started = 0;         // active items started in this run
    QUrl m_url;
    QString m_userName;
    QString m_password;
    QString m_target;
    QPointer<QNetworkReply> m_reply;
    // The body received so far (never more than MaxBodySize), written over
    // the target in one safe replacement once it is complete.
    QByteArray m_body;
    bool m_headersSeen = false;
    bool m_timedOut = false;
    qint64 m_contentLength = 0;
    qint64 m_received = 0;
};
