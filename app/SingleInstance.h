#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One copy of the program per user session. The running copy listens on a
// local socket; a second start delivers its wake-up message there and ends.
// A lock file decides who is first when two copies start at the same moment,
// and the socket a crashed copy left behind is cleared by the next one.
class TSingleInstance final : public QObject {
    Q_OBJECT

public:
    // The wake-up a second start delivers (the program's only message).
    static constexpr int WakeUpMessage = 3027;

    enum class TListenResult {
        Listening,   // this is the running copy, and a second start can wake it
        AnotherCopy, // another copy is (or became) the running one
        Unavailable, // no other copy, but the socket or the lock cannot be used
    };

    // `folder` holds the socket and the lock; by default the user's runtime
    // folder (one per session), or a private folder in /tmp.
    explicit TSingleInstance(QString folder = DefaultFolder(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultFolder();

    // Delivers `message` to a running copy and waits for its acknowledgement.
    // Touches no file. True when a running copy took it.
    bool SendToRunning(int message, int timeoutMs = 1500) const;

    // Becomes the running copy. AnotherCopy when another copy is (or becomes)
    // the running one while we tried: the caller then delivers its message to
    // it. Unavailable when the folder or the socket cannot be used (a folder
    // that cannot be written, a path too long for a local socket): the caller
    // runs all the same, and ErrorString() says why a second start will not
    // reach it. The lock, once taken, is held either way.
    TListenResult Listen();
    QString ErrorString() const { return m_error; }

    QString ServerName() const;

Q_SIGNALS:
    void MessageReceived(int message);

private:
    void OnNewConnection();

    QString m_folder;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
