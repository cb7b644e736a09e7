#include "app/HangUp.h"

#include <QScopedValueRollback>

THangUp::THangUp(TDialUp& DialUp1)
    : DialUp1(DialUp1)
{
}

THangUpAllResult THangUp::HangUpAll()
{
    THangUpAllResult result;
    if (Busy()) {
        result.Skipped = true;
        return result;
    }
    // Cleared however the call ends, an error of the service included, so the
    // next call is never refused as nested.
    const QScopedValueRollback busy(m_busy, true);
    m_notGone = 0;
    result.ListError = DialUp1.GetActiveConnections(result.Listed);
    result.NotGone = m_notGone;
    return result;
}

void THangUp::DialUp1ActiveConnection(QObject*, quint32 Handle, TRasConnStatus&, const QString&, const QString&,
                                      const QString&, const QString&)
{
    if (DialUp1.HangUp(Handle) != 0)
        ++m_notGone;
}
