// TTable: the values fields read and write, and appending, editing, posting
// and deleting records.

#include "data/TableRecord.h"

#include <algorithm>
#include <limits>

// ===========================================================================
// The values the fields read and write
// ===========================================================================

const QVector<QVariant>* TTable::ActiveValues() const
{
    CheckActive();
    // While a filter or calculation callback runs, the fields read the probed record, even when an
    // edit is in progress.
    if (m_probe)
        return &m_probe->Values;
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return &m_buffer;
    // nullptr when nothing is visible and no record is current.
    return m_current ? &m_current->Values : nullptr;
}

QVector<QVariant>* TTable::WritableValues(const TField& field)
{
    CheckActive();
    const TFieldDef& def = m_fieldDefs[size_t(field.Index())];
    const QString cannotModify = QStringLiteral("Field '%1' cannot be modified").arg(def.Name);
    // Inside OnCalcFields only Calculated fields may be set, and they are written straight into
    // the probed record rather than the edit buffer.
    if (m_probe && m_state == TDataSetState::CalcFields) {
        if (def.Kind != TFieldKind::Calculated)
            Fail(cannotModify);
        return &m_probe->Values;
    }
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        Fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Auto-increment and calculated fields are refused even while editing, since Post fills them.
    if (def.ReadOnly || def.Kind == TFieldKind::Calculated || def.DataType == TFieldType::AutoInc)
        Fail(cannotModify);
    return &m_buffer;
}

// ===========================================================================
// Appending, editing, posting and deleting records
// ===========================================================================

void TTable::DropBuffer()
{
    m_buffer.clear();
    m_editTarget = nullptr;
}

void TTable::Append()
{
    CheckBrowseMode();
    // The buffer starts with every field null (invalid QVariant).
    m_buffer = QVector<QVariant>(FieldCount());
    m_editTarget = nullptr;
    SetState(TDataSetState::Insert);
}

void TTable::Edit()
{
    CheckActive();
    CheckNoCallback();
    // A second Edit keeps the edit in progress and its buffer as they are.
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    if (!m_current) {
        // Editing an empty table starts its first record.
        Append();
        return;
    }
    // The record itself is untouched until Post, so Cancel only has to drop this copy.
    m_buffer = m_current->Values;
    m_editTarget = m_current;
    SetState(TDataSetState::Edit);
}

void TTable::ValidateRecord() const
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        Fail(QStringLiteral("Dataset not in edit or insert mode"));
    for (size_t i = 0; i < m_fieldDefs.size(); ++i) {
        const TFieldDef& def = m_fieldDefs[i];
        // Calculated and auto-increment fields are skipped because Post fills them after this
        // check. "Empty" means an invalid QVariant.
        if (def.Required && def.Kind == TFieldKind::Data && def.DataType != TFieldType::AutoInc &&
            !m_buffer.at(qsizetype(i)).isValid())
            Fail(QStringLiteral("Field '%1' must have a value").arg(def.Name));
    }
}

void TTable::Post()
{
    CheckActive();
    CheckNoCallback();
    // A failed check goes to OnPostError. Retry checks again, for example after the handler has
    // filled the field. Abort throws EAbort. Fail, or having no handler, rethrows the original
    // error.
    for (;;) {
        try {
            ValidateRecord();
            break;
        } catch (const EDatabaseError& error) {
            if (!OnPostError)
                throw;
            const TDataAction action = OnPostError(this, error);
            if (action == TDataAction::Retry)
                continue;
            if (action == TDataAction::Abort)
                throw EAbort(); // the record stays in editing, its buffer intact
            throw;
        }
    }

    Record* record = nullptr;
    int oldRow = -1;
    bool wasVisible = false;
    // The search below must run before the new values replace the old ones, because Less would
    // otherwise look for the record in the wrong place.
    qsizetype sortedAt = -1; // the edited record's place in m_sorted, found with its old values
    if (m_state == TDataSetState::Insert) {
        bool hasAutoInc = false;
        for (size_t i = 0; i < m_fieldDefs.size(); ++i) {
            if (m_fieldDefs[i].DataType == TFieldType::AutoInc && m_fieldDefs[i].Kind == TFieldKind::Data) {
                // This check runs before anything changes, so a failure here leaves the buffer and
                // the insert state intact.
                if (m_nextAutoInc > std::numeric_limits<int>::max())
                    Fail(QStringLiteral("Field '%1' cannot be assigned: the auto-increment values are exhausted")
                             .arg(m_fieldDefs[i].Name));
                // Every auto-increment field of the record gets the same number. The counter then
                // advances once per record: with m_nextAutoInc at 5, all of them get 5 and the
                // next record gets 6.
                m_buffer[qsizetype(i)] = QVariant(int(m_nextAutoInc));
                hasAutoInc = true;
            }
        }
        if (hasAutoInc)
            ++m_nextAutoInc;
        auto created = std::make_unique<Record>();
        // Ids only grow and the record goes to the end of m_records, which keeps the ascending
        // order FindRecord needs.
        created->Id = m_nextRecordId++;
        created->Values = std::move(m_buffer);
        record = created.get();
        m_records.push_back(std::move(created));
    } else {
        record = m_editTarget;
        oldRow = record->Row;
        wasVisible = !m_filtered || record->Visible;
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), record,
                                         [this](const Record* a, const Record* b) { return Less(a, b); });
        // If the search does not land on the record itself, sortedAt stays -1, and the record is
        // removed and placed again further down.
        sortedAt = at != m_sorted.end() && *at == record ? at - m_sorted.begin() : -1;
        record->Values = std::move(m_buffer);
    }
    DropBuffer();
    m_changesPending = true;

    // The record is posted whatever the callbacks do; their error is raised
    // once the table is consistent again, and then AfterPost does not run.
    std::exception_ptr callbackError;
    // OnCalcFields runs on the stored record. Its error is kept, not raised, so that the order and
    // the view are brought up to date first.
    try {
        Calculate(*record);
    } catch (...) {
        callbackError = std::current_exception();
    }
    if (m_filtered) {
        try {
            // The filter is asked again only while it is on. With it off, a stale Visible flag is
            // never read.
            record->Visible = Accepts(*record);
        } catch (...) {
            if (!callbackError)
                callbackError = std::current_exception();
        }
    }
    const bool visible = !m_filtered || record->Visible;

    // Bring the order and the view up to date. The common cases (a record
    // appended at the end of the order, an edit that leaves the record in its
    // place) cost no more than a few comparisons; the rest rebuilds the view.
    bool rebuild = true;
    if (sortedAt >= 0) {
        const auto size = qsizetype(m_sorted.size());
        // The record still fits if it sorts strictly between its old neighbours. Then only a
        // change of visibility calls for a rebuild.
        const bool fits = (sortedAt == 0 || Less(m_sorted[size_t(sortedAt - 1)], record)) &&
                          (sortedAt + 1 == size || Less(record, m_sorted[size_t(sortedAt + 1)]));
        if (fits) {
            rebuild = visible != wasVisible;
        } else {
            m_sorted.erase(m_sorted.begin() + sortedAt);
            PlaceSorted(record);
        }
    } else if (m_state == TDataSetState::Insert) {
        // A new record that sorts after every other one is appended to m_sorted and, when visible,
        // to m_view with its row, without a rebuild.
        if (m_sorted.empty() || Less(m_sorted.back(), record)) {
            m_sorted.push_back(record);
            if (visible) {
                record->Row = int(m_view.size());
                m_view.push_back(record);
            } else {
                record->Row = -1;
            }
            rebuild = false;
        } else {
            PlaceSorted(record);
        }
    } else {
        RemoveSorted(record);
        PlaceSorted(record);
    }
    if (rebuild)
        RebuildView();

    // The posted record becomes current even when the filter now hides it.
    m_current = record;
    m_bof = m_eof = false;
    SetState(TDataSetState::Browse);
    // An edit that keeps its row sends only RecordChanged. A move, an appearance or a
    // disappearance sends DataChanged. A record hidden before and after sends no data signal.
    if (oldRow >= 0 && record->Row == oldRow)
        NotifyRecordChanged(oldRow);
    else if (oldRow >= 0 || record->Row >= 0)
        NotifyDataChanged();
    NotifyCurrent();
    // The kept callback error is raised now, and AfterPost then does not run.
    if (callbackError)
        std::rethrow_exception(callbackError);
    if (AfterPost)
        AfterPost(this);
}

void TTable::Cancel()
{
    CheckActive();
    CheckNoCallback();
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    // The record was never modified during the edit, so dropping the buffer is all a cancel needs.
    DropBuffer();
    SetState(TDataSetState::Browse);
}

void TTable::Delete()
{
    CheckActive();
    CheckNoCallback();
    // Deleting while inserting just abandons the new record.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::Edit) {
        // An edit in progress is discarded, not posted, before the record is removed.
        DropBuffer();
        SetState(TDataSetState::Browse);
    }
    if (!m_current)
        Fail(QStringLiteral("Cannot perform this operation on an empty dataset"));

    Record* doomed = m_current;
    const int row = doomed->Row;
    // The record that takes its place in the view, or the new last one.
    const qsizetype after = row >= 0 ? row + 1 : ViewPositionAfter(doomed);
    Record* successor = nullptr;
    // The next row takes over; failing that, the previous one; failing that, a hidden record hands
    // over to the last visible one. For example, deleting row 2 of 3 makes row 1 current.
    if (after < qsizetype(m_view.size()))
        successor = m_view[size_t(after)];
    else if (row > 0)
        successor = m_view[size_t(row - 1)];
    else if (row < 0 && !m_view.empty())
        successor = m_view.back();

    // The record is taken out of m_sorted while it still exists; erasing it from m_records
    // destroys it.
    RemoveSorted(doomed);
    const auto it = std::lower_bound(m_records.begin(), m_records.end(), doomed->Id,
                                     [](const std::unique_ptr<Record>& r, quint64 id) { return r->Id < id; });
    // m_current is cleared first so it never points at the destroyed record.
    m_current = nullptr;
    m_records.erase(it);
    // The view is rebuilt so the rows after the deleted record move up by one.
    RebuildView();
    m_current = successor;
    m_bof = m_eof = m_view.empty();
    m_changesPending = true; // written at the next save, not now
    // Deleting a hidden record leaves the view unchanged, so only the current row is announced.
    if (row >= 0)
        NotifyDataChanged();
    NotifyCurrent();
}
