#pragma once

#include "components/Events.h"
#include "platform/DialUpService.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

enum class TDialMode { dmAsync, dmSync };

// The languages of the status texts, in the order that gives each its text
// numbers (German 1001-1028, English 2001-2028, ... Slovak 6001-6028).
enum class TRasLanguage { ralgGerman, ralgEnglish, ralgCzech, ralgPortuguese, ralgPolish, ralgSlovak };

// A connection's status as the service reports it.
struct TRasConnStatus {
    int State = 0;
    unsigned Error = 0;
    QString DeviceType;
    QString DeviceName;
};

using TActiveConnectionEvent =
    std::function<void(QObject* Sender, quint32 Handle, TRasConnStatus& Status, const QString& StatusString,
                       const QString& EntryName, const QString& DeviceType, const QString& DeviceName)>;
using TRasAsyncEvent = std::function<void(QObject* Sender, int State, unsigned Error, const QString& MessageText)>;
using TRasErrorEvent = std::function<void(QObject* Sender, unsigned ErrorCode, const QString& ErrorMessage)>;
using TEntryGetEvent = std::function<void(QObject* Sender, QString& EntryName)>;

// The program's door to the dial-up service: it lists the active connections,
// one OnActiveConnection per connection, and hangs a connection up, waiting
// until it is gone. The service is loaded at the first call that needs it, so
// the program starts on machines without dial-up networking; there the call
// raises "Error opening rasapi.dll". The program never dials: the dialling
// properties and events exist for completeness and stay unused.
class TDialUp final : public QObject {
    Q_OBJECT

public:
    // The code HangUp answers when the connection was still there when the
    // time limit ran out (the service's "request timed out").
    static constexpr unsigned HangUpTimedOut = 638;
    static constexpr int DefaultHangUpTimeLimit = 30000;

    explicit TDialUp(platform::IDialUpService& service, QObject* parent = nullptr);

    TDialMode DialMode() const { return m_dialMode; }
    void SetDialMode(TDialMode mode) { m_dialMode = mode; }
    // Phone-book entries (never read here: the list stays empty).
    const QStringList& Entries() const { return m_entries; }
    QString Entry() const { return m_entry; }
    void SetEntry(const QString& entry) { m_entry = entry; }
    // The language of the status texts; English for a new component.
    TRasLanguage Language() const { return m_language; }
    void SetLanguage(TRasLanguage language);
    QString ServerIP() const { return {}; }
    QString ClientIP() const { return {}; }
    // Dial-up adapters that report a connection speed. Only the old Windows
    // family kept them (in its dynamic registry data); no platform this
    // program runs on has them, so the list is empty.
    const QStringList& DUNA() const { return m_duna; }
    QString DUNA_Key() const { return m_dunaKey; }
    void SetDUNA_Key(const QString& key) { m_dunaKey = key; }
    quint32 BytesXmit() const { return 0; }
    quint32 BytesRecv() const { return 0; }
    quint32 ConnectionSpeed() const { return 0; }

    TEntryGetEvent OnEntryGet;
    TNotifyEvent OnDialing;
    TNotifyEvent OnConnect;
    TRasErrorEvent OnNotConnected;
    TRasAsyncEvent OnAsyncEvent;
    TRasErrorEvent OnError;
    // One active connection found by GetActiveConnections.
    TActiveConnectionEvent OnActiveConnection;

    // Lists the active connections and raises OnActiveConnection for each, in
    // the service's order; `Count` is how many were listed. Answers the
    // listing's error code (no event when it is not 0). Throws when the
    // service is missing.
    unsigned GetActiveConnections(int& Count);
    // Hangs the connection up and returns when it is gone, or when the time
    // limit has run out (HangUpTimedOut). Meanwhile the event loop runs, so
    // windows stay responsive and timers tick, even the one that called this:
    // a caller that must not run twice at once checks HangUpInProgress().
    // A refused request answers its error code at once.
    unsigned HangUp(quint32 Handle);
    // Whether a HangUp is waiting for its connection to go.
    bool HangUpInProgress() const { return m_waits > 0; }
    int HangUpTimeLimit() const { return m_hangUpTimeLimit; }
    void SetHangUpTimeLimit(int milliseconds) { m_hangUpTimeLimit = milliseconds; }

    // The text of a connection state in the current language, or the error's
    // text when `Error` is not 0; empty for a state without a text.
    QString StatusText(int State, unsigned Error);
    // Makes sure the service offers `Name`, loading it at the first call.
    // Throws "Error opening rasapi.dll" without a dial-up stack and
    // "Function <Name> not found!" when the function is missing.
    void GetRasProc(const QString& Name);

    // The timer that would deliver asynchronous dialling events; it never runs.
    const QTimer& AsyncTimer() const { return m_asyncTimer; }

private:
    QString ErrorText(unsigned code);
    bool IsGone(quint32 handle);

    platform::IDialUpService& m_service;
    bool m_loaded = false;
    TDialMode m_dialMode = TDialMode::dmAsync;
    QStringList m_entries;
    QString m_entry;
    TRasLanguage m_language = TRasLanguage::ralgEnglish;
    int m_textBase = 2000;
    QStringList m_duna;
    QString m_dunaKey;
    QTimer m_asyncTimer;
    int m_hangUpTimeLimit = DefaultHangUpTimeLimit;
    int m_waits = 0;
};
