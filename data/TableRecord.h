#pragma once

// The pieces of TTable that its source files share and nobody else sees: a
// record as the table holds it, and the scope that shows one record to a
// filter or calculation callback.

#include "data/Table.h"
#include "data/TableFile.h"

#include <QVariant>
#include <QVector>

// A record: its identity (also its place in the natural order, since records
// are only ever appended), one value per field, the values of the file's
// fields the table does not define (beside the values, so no edit touches
// them), and where the view shows it.
struct TTable::Record {
    quint64 Id = 0;
    QVector<QVariant> Values;
    TableFile::TKeptValues Kept;
    int Row = -1;        // position among the visible records, -1 when hidden
    bool Visible = true; // the filter's last answer for this record
};

// Points the fields at one record for a filter or calculation callback, and
// puts the table back as it was however the callback ends.
class TTable::ProbeScope {
public:
    ProbeScope(TTable& table, Record& record, TDataSetState state)
        : m_table(table)
        , m_probe(table.m_probe)
        , m_state(table.m_state)
    {
        table.m_probe = &record;
        table.m_state = state;
    }
    ~ProbeScope()
    {
        m_table.m_probe = m_probe;
        m_table.m_state = m_state;
    }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

private:
    TTable& m_table;
    Record* m_probe;
    TDataSetState m_state;
};
