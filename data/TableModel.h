#pragma once

#include "data/Table.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// Presents the visible records of a table to Qt's item views: one row per
// visible record in the table's order, one column per chosen field, cell text
// as the field's DisplayText. It follows the table's signals, so while the
// table's controls are disabled the view keeps what it showed and catches up
// when they are enabled again.
//
// Read only unless made editable: then the cells of fields that may be
// assigned are edited in place, each edit making its record the current one
// and editing it, and a record being appended shows as an extra last row
// (empty until something is typed) until it is posted or cancelled.
class TTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString Field;
        QString Title;
        Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::Alignment TitleAlignment = Qt::AlignCenter;
    };

    TTableModel(TTable* table, QVector<Column> columns, QObject* parent = nullptr);

    TTable* Table() const { return m_table; }
    const QVector<Column>& Columns() const { return m_columns; }
    // The table field index behind a model column (-1 when out of range).
    int FieldIndex(int column) const;

    void SetEditable(bool editable);
    bool Editable() const { return m_editable; }
    // The row of the table's current record (the extra row while a record is
    // appended to an editable model); -1 when no row is current.
    int CurrentRow() const;
    // The extra row of a record being appended is shown.
    bool ShowsAppendedRow() const { return m_appendedRow; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes an edited cell into the table's editing buffer; an error of the
    // table is shown in the error box and the cell keeps its value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void Reset();
    bool AppendingNow() const;
    // The row whose values are those of the table's editing buffer (-1: none).
    int BufferRow() const;

    QPointer<TTable> m_table;
    QVector<Column> m_columns;
    QVector<int> m_fieldIndexes;
    int m_rowCount = 0; // the row count the view was last told about
    bool m_editable = false;
    bool m_appendedRow = false; // the last of those rows is the record being appended
};
