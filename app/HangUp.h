#pragma once

#include "components/DialUp.h"

#include <QString>

class QObject;

// What one HangUpAll did.
struct THangUpAllResult {
    // Another HangUpAll was still waiting for a line to drop (this call ran
    // inside that wait, e.g. from a timer tick): nothing was done.
    bool Skipped = false;
    // The listing's error code; nothing was hung up when it is not 0.
    unsigned ListError = 0;
    // Connections listed, and how many of them were still there afterwards
    // (hang-up refused, or the line did not drop within the time limit).
    int Listed = 0;
    int NotGone = 0;
};

// Hanging up every dial-up line: the one routine behind every forced
// disconnection (the security guards, the scheduled hang-up).
//
// HangUpAll lists the active connections through DialUp1; the engine assigns
// DialUp1ActiveConnection to its OnActiveConnection, and that handler hangs
// each connection up as it is listed, returning once it is gone. The wait lets
// the event loop run, so a timer that calls HangUpAll can tick again inside
// it; such a nested call returns at once with Skipped set instead of listing
// the same lines again while the first call still works on them.
//
// Errors of the dial-up service ("Error opening rasapi.dll", "Function X not
// found!") reach the caller.
class THangUp final {
public:
    explicit THangUp(TDialUp& DialUp1);
    THangUp(const THangUp&) = delete;
    THangUp& operator=(const THangUp&) = delete;

    THangUpAllResult HangUpAll();
    // OnActiveConnection of DialUp1.
    void DialUp1ActiveConnection(QObject* Sender, quint32 Handle, TRasConnStatus& Status, const QString& StatusString,
                                 const QString& EntryName, const QString& DeviceType, const QString& DeviceName);
    // A HangUpAll is running (listing or waiting for a line to drop).
    bool Busy() const { return m_busy || DialUp1.HangUpInProgress(); }

private:
    TDialUp& DialUp1;
    bool m_busy = false;
    int m_notGone = 0;
};
