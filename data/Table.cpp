// TTable: its fields, opening, closing and saving its file, calculated fields,
// and what its views are told when.

#include "core/SafeFile.h"
#include "data/FieldValue.h"
#include "data/TableFile.h"
#include "data/TableRecord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using FieldValue::NumberOf;

// ===========================================================================
// Definition
// ===========================================================================

TTable::TTable(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

TTable::~TTable() = default;

// Every table error carries the table's name as a prefix, and the function always throws.
void TTable::Fail(const QString& message) const
{
    throw EDatabaseError(m_name + QStringLiteral(": ") + message);
}

void TTable::CheckActive() const
{
    if (!m_active)
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TTable::CheckInactive() const
{
    if (m_active)
        Fail(QStringLiteral("Cannot perform this operation on an open dataset"));
}

TField* TTable::AddField(const TFieldDef& def)
{
    // Fields can only be defined while the table is closed.
    CheckInactive();
    if (def.Name.isEmpty())
        Fail(QStringLiteral("Field name missing"));
    // Because FindField ignores letter case, names such as "Total" and "total" count as
    // duplicates.
    if (FindField(def.Name))
        Fail(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    TFieldDef stored = def;
    // A size is kept only for string fields, and a negative size becomes 0.
    if (stored.DataType != TFieldType::String || stored.Size < 0)
        stored.Size = 0;
    m_fieldDefs.push_back(stored);
    // A field's index is its position, which keeps m_fields and m_fieldDefs parallel. FindField
    // relies on this when it returns m_fields[i] for m_fieldDefs[i].
    m_fields.push_back(std::unique_ptr<TField>(new TField(this, int(m_fields.size()))));
    return m_fields.back().get();
}

TField* TTable::Fields(int index) const
{
    // An index out of range throws instead of returning null.
    if (index < 0 || index >= FieldCount())
        Fail(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[size_t(index)].get();
}

TField* TTable::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field)
        Fail(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

TField* TTable::FindField(const QString& name) const
{
    // Field names match whatever their letter case, as the program's code
    // has always written them; the exact spelling is tried first.
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        if (m_fieldDefs[i].Name == name)
            return m_fields[i].get();
    // When names differ only in case, the first matching definition in field order wins.
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        if (m_fieldDefs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return m_fields[i].get();
    return nullptr;
}

void TTable::SetFileName(const QString& fileName)
{
    m_fileName = fileName;
}

// ===========================================================================
// Opening, closing, saving
// ===========================================================================

void TTable::Open()
{
    if (m_active)
        return;
    LoadFile();
}

void TTable::LoadFile()
{
    const QString missing = QStringLiteral("Missing data provider or data packet.");
    // A missing, unreadable or short-read file fails with the same message the decoder uses for a
    // corrupt one.
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        Fail(missing);
    QByteArray bytes;
    {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            Fail(missing);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            Fail(missing);
    }
    TableFile::TDecoded decoded = TableFile::Decode(bytes, m_name, m_fieldDefs);
    // The raw bytes are released before records are built, so they are not held alongside the
    // records.
    bytes = QByteArray();

    // The highest stored value of each data AutoInc field is gathered, so the counter never goes
    // back over an existing value.
    std::vector<int> autoIncFields;
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        if (m_fieldDefs[i].DataType == TFieldType::AutoInc && m_fieldDefs[i].Kind == TFieldKind::Data)
            autoIncFields.push_back(int(i));

    ClearData();
    m_records.reserve(decoded.Rows.size());
    qint64 highest = 0;
    for (size_t i = 0; i < decoded.Rows.size(); ++i) {
        QVector<QVariant>& row = decoded.Rows[i];
        auto record = std::make_unique<Record>();
        record->Id = m_nextRecordId++;
        for (const int field : autoIncFields)
            if (row.at(field).isValid())
                highest = std::max<qint64>(highest, NumberOf(row.at(field)));
        record->Values = std::move(row);
        // KeptValues is either empty or holds one entry for each row, taken by the same index.
        if (!decoded.KeptValues.empty())
            record->Kept = std::move(decoded.KeptValues[i]);
        m_records.push_back(std::move(record));
    }
    decoded.Rows.clear();
    decoded.KeptValues.clear();
    m_keptFields = std::move(decoded.Kept);
    // For example, with a stored counter of 5 and a highest value of 9, the next value is 10. An
    // empty file with no counter starts at 1.
    m_nextAutoInc = std::max({decoded.AutoIncrement, highest + 1, qint64(1)});

    // The callbacks read the fields, so the table is open while they run; a
    // callback that throws leaves it closed.
    m_active = true;
    // OnCalcFields and the filter run with the table active and in browse state, so they can read
    // fields.
    m_state = TDataSetState::Browse;
    try {
        if (OnCalcFields && HasCalculatedFields())
            for (const auto& record : m_records)
                Calculate(*record);
        if (m_filtered)
            for (const auto& record : m_records)
                record->Visible = Accepts(*record);
    } catch (...) {
        ClearData();
        m_active = false;
        m_state = TDataSetState::Inactive;
        throw;
    }
    m_changesPending = false;
    ApplyIndex();
    SortAll();
    RebuildView();
    m_current = m_view.empty() ? nullptr : m_view.front();
    m_bof = true;
    m_eof = m_view.empty();
    // The state is reset to Inactive first, so that SetState sees a change and emits StateChanged;
    // with equal states it would return silently.
    m_state = TDataSetState::Inactive;
    SetState(TDataSetState::Browse);
    NotifyDataChanged();
    NotifyCurrent();
}

void TTable::CreateDataSet()
{
    CheckInactive();
    ClearData();
    m_active = true;
    // A new dataset counts as changed, so Close writes its file even when a file of that name
    // already exists.
    m_changesPending = true;
    m_nextAutoInc = 1;
    ApplyIndex();
    SetState(TDataSetState::Browse);
    NotifyDataChanged();
    NotifyCurrent();
}

void TTable::Close()
{
    if (!m_active)
        return;
    // Closing from inside a calculation or filter callback is refused.
    CheckNoCallback();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert) {
        // An edit or insert in progress is discarded, not posted.
        DropBuffer();
        SetState(TDataSetState::Browse);
    }
    if (!m_fileName.isEmpty() && (m_changesPending || !QFileInfo::exists(m_fileName)))
        SaveToFile(); // a failure keeps the table open with its data
    ClearData();
    m_active = false;
    m_changesPending = false;
    SetState(TDataSetState::Inactive);
    NotifyDataChanged();
    NotifyCurrent();
}

void TTable::SaveToFile()
{
    CheckActive();
    // What is written is what has been posted; an edit in progress is not.
    TableFile::TWriteHeader header;
    header.Table = m_name;
    // Only data fields are written. ValueIndexes maps each written field to its position in a
    // record's values, which skips calculated fields.
    for (size_t i = 0; i < m_fieldDefs.size(); ++i) {
        if (m_fieldDefs[i].Kind == TFieldKind::Data) {
            header.Fields.push_back(&m_fieldDefs[i]);
            header.ValueIndexes.push_back(int(i));
        }
    }
    for (const TIndexDef& index : m_indexDefs)
        if (index.Stored)
            header.Indexes.push_back(&index);
    header.Kept = &m_keptFields;
    header.AutoIncrement = m_nextAutoInc;
    std::vector<TableFile::TWriteRow> rows;
    rows.reserve(m_records.size());
    // The rows point into the records' own vectors, which must stay alive and unchanged until
    // Encode returns.
    for (const auto& record : m_records)
        rows.push_back({&record->Values, &record->Kept});
    const std::string bytes = TableFile::Encode(header, rows);
    const QString reason = SafeFile::Write(m_fileName, bytes);
    // An empty reason means the write succeeded. On failure m_changesPending stays set, so a later
    // Close tries to save again.
    if (!reason.isEmpty())
        throw EInOutError(
            QStringLiteral("%1: não foi possível gravar o arquivo \"%2\" (%3)").arg(m_name, m_fileName, reason));
    m_changesPending = false;
}

void TTable::ClearData()
{
    // Every pointer into records is dropped together with the records, so none is left dangling.
    // The active flag and the state are left for the caller to set.
    m_view.clear();
    m_sorted.clear();
    m_records.clear();
    m_keptFields.clear();
    m_current = nullptr;
    m_editTarget = nullptr;
    m_probe = nullptr;
    m_buffer.clear();
    m_bof = m_eof = true;
}

// ===========================================================================
// Calculated fields and callbacks
// ===========================================================================

bool TTable::HasCalculatedFields() const
{
    return std::any_of(m_fieldDefs.begin(), m_fieldDefs.end(),
                       [](const TFieldDef& def) { return def.Kind == TFieldKind::Calculated; });
}

void TTable::Calculate(Record& record)
{
    // The callback runs only when one is set and some field is calculated. The record is presented
    // to it in CalcFields state for the duration of the scope.
    if (!OnCalcFields || !HasCalculatedFields())
        return;
    ProbeScope probe(*this, record, TDataSetState::CalcFields);
    OnCalcFields(this);
}

void TTable::CheckNoCallback() const
{
    // A filter or calculation callback looks at one record in the middle of
    // an operation over the table; moving the cursor or changing the records
    // from there would pull them from under that operation.
    if (m_probe)
        Fail(QStringLiteral("Cannot perform this operation while a record is being calculated or filtered"));
}

// ===========================================================================
// State and display suspension: what the views are told, and when
// ===========================================================================

void TTable::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // While controls are disabled, the state change is only noted; EnableControls emits it once.
    if (m_disableCount > 0)
        m_pendingState = true;
    else
        Q_EMIT StateChanged();
}

void TTable::DisableControls()
{
    // Calls nest. Only the outermost one clears the pending data flag and remembers the current
    // row.
    if (m_disableCount++ == 0) {
        m_pendingData = false;
        m_rowAtDisable = m_active ? CurrentRow() : -1;
    }
}

void TTable::EnableControls()
{
    // An EnableControls call without a matching DisableControls is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Views catch up with what happened meanwhile, and only with that: a walk
    // over the records that changed nothing leaves the list exactly as it was.
    const bool stateChanged = std::exchange(m_pendingState, false);
    const bool dataChanged = std::exchange(m_pendingData, false);
    const int row = m_active ? CurrentRow() : -1;
    if (dataChanged)
        Q_EMIT DataChanged();
    // For example, disabled at row 3 and walked back to row 3 with nothing changed, no signal is
    // emitted. A data change always re-sends the current row.
    if (dataChanged || row != m_rowAtDisable)
        Q_EMIT CurrentChanged(row);
    if (stateChanged)
        Q_EMIT StateChanged();
}

void TTable::NotifyDataChanged()
{
    if (m_disableCount == 0)
        Q_EMIT DataChanged();
    else
        m_pendingData = true;
}

void TTable::NotifyRecordChanged(int row)
{
    if (m_disableCount == 0)
        Q_EMIT RecordChanged(row);
    else
        m_pendingData = true;
}

void TTable::NotifyCurrent()
{
    // Nothing is recorded while disabled. EnableControls instead compares the current row with the
    // one it remembered.
    if (m_disableCount == 0)
        Q_EMIT CurrentChanged(m_active ? CurrentRow() : -1);
}
