/*
 * Keeps a snapshot of a TTable for Qt's views (the field index behind each column, the row count
 * the view was told and whether an appended row shows), which Reset rebuilds and rowCount, data
 * and flags read. The constructor's signal handlers choose between a full Reset and a dataChanged
 * for one row. data takes committed rows from DisplayTextAt and the row of the editing buffer from
 * the table's fields. setData makes a row current and calls Edit before assigning, so each edit
 * goes through the table's own editing state.
 */
#include "data/TableModel.h"

#include "core/Errors.h"

TTableModel::TTableModel(TTable* table, QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    // Reset runs even without a table, so every column maps to -1 and the row count is 0.
    Reset();
    if (!table)
        return;
    connect(table, &TTable::DataChanged, this, &TTableModel::Reset);
    connect(table, &TTable::RecordChanged, this, [this](int row) {
        // Rows the view was never told about mean the two drifted apart.
        if (!m_table || !m_table->Active() || row < 0 || row >= m_rowCount || m_rowCount != m_table->RecordCount()) {
            Reset();
            return;
        }
        // The whole row is refreshed, from the first column to the last.
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    // A table destroyed before its views leaves them empty, not dangling.
    connect(table, &QObject::destroyed, this, [this] { Reset(); });
    // Appending starts or ends: the extra row comes or goes.
    connect(table, &TTable::StateChanged, this, [this] {
        // Only a change in whether the extra row shows alters the row count; other state changes,
        // such as Edit to Browse, leave the count alone.
        if (AppendingNow() != m_appendedRow)
            Reset();
    });
}

void TTableModel::SetEditable(bool editable)
{
    m_editable = editable;
    // Editability decides whether an appended record shows as a row, so the snapshot is rebuilt.
    Reset();
}

bool TTableModel::AppendingNow() const
{
    return m_editable && m_table && m_table->Active() && m_table->State() == TDataSetState::Insert;
}

int TTableModel::CurrentRow() const
{
    // While appending, the extra last row is current: with 10 records m_rowCount is 11 and this
    // answers 10.
    if (m_appendedRow)
        return m_rowCount - 1;
    // RecNo counts from 1 and rows from 0, so record 1 is row 0.
    return m_table && m_table->Active() ? m_table->RecNo() - 1 : -1;
}

int TTableModel::BufferRow() const
{
    if (m_appendedRow)
        return m_rowCount - 1;
    // In Edit the buffer belongs to the current record, so that record's row shows it.
    if (m_editable && m_table && m_table->Active() && m_table->State() == TDataSetState::Edit)
        return m_table->RecNo() - 1;
    return -1;
}

int TTableModel::FieldIndex(int column) const
{
    return column >= 0 && column < m_fieldIndexes.size() ? m_fieldIndexes.at(column) : -1;
}

void TTableModel::Reset()
{
    beginResetModel();
    m_fieldIndexes.clear();
    for (const Column& column : m_columns) {
        // A column whose field the table lacks maps to -1 and shows empty, read-only cells.
        const TField* field = m_table ? m_table->FindField(column.Field) : nullptr;
        m_fieldIndexes.append(field ? field->Index() : -1);
    }
    m_appendedRow = AppendingNow();
    m_rowCount = m_table && m_table->Active() ? m_table->RecordCount() + (m_appendedRow ? 1 : 0) : 0;
    endResetModel();
}

int TTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TTableModel::data(const QModelIndex& index, int role) const
{
    // While the table's controls are disabled the view keeps the row count it
    // was given; rows that no longer exist read as empty (DisplayTextAt).
    if (!index.isValid() || !m_table || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return QVariant();
    const bool buffered = index.row() == BufferRow();
    // Rows other than the buffer's are read by position; a zero bookmark there reads as an empty
    // cell.
    if (!buffered && m_table->BookmarkAt(index.row()) == 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int field = FieldIndex(index.column());
        // Edit text is offered only when the model is editable, so a read-only view opens no
        // editor.
        if (field < 0 || (role == Qt::EditRole && !m_editable))
            return QVariant();
        try {
            // The row being edited shows what has been typed so far.
            if (buffered)
                return role == Qt::EditRole ? m_table->Fields(field)->AsString()
                                            : m_table->Fields(field)->DisplayText();
            return m_table->DisplayTextAt(index.row(), field);
        } catch (const Exception&) {
            // A value its display format cannot show (a date out of range)
            // is left blank: painting must never throw.
            return QVariant();
        }
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(m_columns.at(index.column()).Alignment);
    default: return QVariant();
    }
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and unknown sections get the base class default.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: return m_columns.at(section).Title;
    case Qt::TextAlignmentRole: return QVariant::fromValue(m_columns.at(section).TitleAlignment);
    default: return QVariant();
    }
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int field = FieldIndex(index.column());
    if (!m_editable || !index.isValid() || !m_table || field < 0)
        return result;
    const TFieldDef& def = m_table->FieldDefs()[size_t(field)];
    // Read-only, calculated and auto-increment fields keep their cells closed to editing.
    if (!def.ReadOnly && def.Kind == TFieldKind::Data && def.DataType != TFieldType::AutoInc)
        result |= Qt::ItemIsEditable;
    return result;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags check also rejects a missing table, an invalid index and an unknown field, so the
    // calls below have a table and a field.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= m_rowCount)
        return false;
    try {
        TField* field = m_table->Fields(FieldIndex(index.column()));
        if (index.row() != BufferRow()) {
            // An untouched cell leaves the record as it was, not in editing.
            if (m_table->ValueAt(index.row(), field->Index()).toString() == value.toString())
                return false;
            if (CurrentRow() != index.row())
                m_table->SetRecNo(index.row() + 1);
            m_table->Edit();
        }
        // On the buffer row the value is assigned straight away, with no move or Edit.
        field->SetAsString(value.toString());
        Q_EMIT dataChanged(index, index);
        return true;
    } catch (...) {
        // Any exception from moving, Edit or SetAsString stops here, so none escapes into the
        // view's editing code.
        HandleException();
        return false;
    }
}
