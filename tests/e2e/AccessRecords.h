#pragma once

#include "tests/e2e/ProgramRun.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <cmath>

// The access records a run of the program wrote to Acessos.cds, as a test
// reads them back (date-times as the file holds them: days since 30/12/1899).

// One access of Acessos.cds as written.
struct Access {
    QString usuario;
    double inicio = 0, fim = 0, custo = 0, economia = 0, duracao = 0;
    int pulsos = 0;

    // One reading of the clock writes both end and duration.
    bool EndMinusStartIsDuration() const { return std::fabs((fim - inicio) - duracao) * 86400 < 0.01; }
};

inline Access ReadAccess(const QJsonArray& row)
{
    return {row.at(7).toString(), row.at(1).toDouble(), row.at(2).toDouble(), row.at(3).toDouble(),
            row.at(4).toDouble(), row.at(5).toDouble(), row.at(6).toInt()};
}

inline QList<Access> ReadAccesses(const ProgramRun& run)
{
    QList<Access> accesses;
    for (const QJsonValue& row : run.AccessRows())
        accesses << ReadAccess(row.toArray());
    return accesses;
}

// The local date and time of a date-time of the file.
inline QDateTime ToQDateTimeOf(double days)
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0));
}
