// TTable: the cursor over the visible records, the filter that decides which
// records are visible, and the rows views read.

#include "core/Format.h"
#include "data/FieldValue.h"
#include "data/TableRecord.h"

#include <algorithm>

using namespace FieldValue;

// ===========================================================================
// The cursor over the visible records
// ===========================================================================

void TTable::CheckBrowseMode()
{
    CheckActive();
    CheckNoCallback();
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        Post();
}

int TTable::CurrentRow() const
{
    // Row is -1 for a record the filter hides, so this gives -1 both when there is no current
    // record and when the current one is hidden.
    return m_current ? m_current->Row : -1;
}

int TTable::RecordCount() const
{
    CheckActive();
    return int(m_view.size());
}

int TTable::RecNo() const
{
    CheckActive();
    // A record being inserted has no place among the visible records yet, so it has no position.
    if (m_state == TDataSetState::Insert)
        return 0;
    // A hidden current record (Row -1) and a missing one both give 0 here.
    return CurrentRow() + 1;
}

void TTable::MoveTo(Record* record, bool bof, bool eof)
{
    m_current = record;
    m_bof = bof;
    m_eof = eof;
    NotifyCurrent();
}

void TTable::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (m_view.empty())
        return;
    // Out-of-range numbers land on the nearest end: with 3 visible records, 0 or -5 goes to row 0
    // and 10 goes to row 2.
    const int row = std::clamp(recNo, 1, int(m_view.size())) - 1;
    MoveTo(m_view[size_t(row)], false, false);
}

void TTable::First()
{
    CheckBrowseMode();
    // With nothing visible there is no current record, and Bof and Eof are both true.
    MoveTo(m_view.empty() ? nullptr : m_view.front(), true, m_view.empty());
}

void TTable::Last()
{
    CheckBrowseMode();
    MoveTo(m_view.empty() ? nullptr : m_view.back(), m_view.empty(), true);
}

void TTable::Next()
{
    CheckBrowseMode();
    // At the end the cursor stays put; only Prior or a positioning call leaves Eof.
    if (m_eof)
        return;
    qsizetype next = 0;
    if (m_current)
        next = m_current->Row >= 0 ? m_current->Row + 1 : ViewPositionAfter(m_current);
    if (next < qsizetype(m_view.size())) {
        MoveTo(m_view[size_t(next)], false, false);
    } else {
        m_bof = false;
        m_eof = true;
    }
}

void TTable::Prior()
{
    CheckBrowseMode();
    if (m_bof)
        return;
    qsizetype prior = -1;
    if (m_current)
        prior = m_current->Row >= 0 ? m_current->Row - 1 : ViewPositionAfter(m_current) - 1;
    if (prior >= 0 && prior < qsizetype(m_view.size())) {
        MoveTo(m_view[size_t(prior)], false, false);
    } else {
        m_bof = true;
        m_eof = false;
    }
}

bool TTable::Locate(const QString& fieldName, const QVariant& value)
{
    CheckBrowseMode();
    const TField* field = FieldByName(fieldName);
    const int index = field->Index();
    const TFieldType type = field->DataType();

    // The wanted value is converted once to the field's type, and the resulting test is then run
    // over the visible rows.
    std::function<bool(const QVariant&)> matches;
    QString text;
    if (value.typeId() == QMetaType::QString)
        text = value.toString();
    // A null value, or an empty string for a non-String field, looks for records whose field is
    // null.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && text.isEmpty() && type != TFieldType::String)) {
        matches = [](const QVariant& v) { return !v.isValid(); };
    } else if (type == TFieldType::String) {
        // Doubles go through FloatToStr, booleans become "True"/"False", and any other type goes
        // through toString. An empty result looks for null values.
        QString wanted = value.typeId() == QMetaType::Double ? FloatToStr(value.toDouble()) : value.toString();
        if (value.typeId() == QMetaType::Bool)
            wanted = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (wanted.isEmpty())
            matches = [](const QVariant& v) { return !v.isValid(); };
        else
            matches = [wanted](const QVariant& v) {
                // The stored value is read directly as a QString.
                return v.isValid() && *static_cast<const QString*>(v.constData()) == wanted;
            };
    } else if (type == TFieldType::Boolean) {
        bool wanted = false;
        if (value.typeId() == QMetaType::QString) {
            // Text is compared to "true" or "false" case-insensitively. Any other text can match
            // no record, so the cursor is left where it is.
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                wanted = true;
            else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
                return false;
        } else {
            wanted = value.toBool();
        }
        matches = [wanted](const QVariant& v) { return v.isValid() && v.toBool() == wanted; };
    } else {
        // Number, date and time fields are compared as doubles, using NumberOf on the stored
        // value.
        double wanted = 0;
        switch (value.typeId()) {
        case QMetaType::QString:
            // Text is parsed as a date or time for date types and as a number otherwise. Text that
            // does not parse finds nothing.
            if (IsDateType(type) ? !ParseDateTime(text, type, wanted) : !ParseFloat(text, wanted))
                return false;
            break;
        case QMetaType::QDate: wanted = FromQDate(value.toDate()); break;
        case QMetaType::QTime: wanted = FromQTime(value.toTime()); break;
        case QMetaType::QDateTime: wanted = FromQDateTime(value.toDateTime()); break;
        default: {
            bool ok = false;
            wanted = value.toDouble(&ok);
            if (!ok)
                return false;
        }
        }
        matches = [wanted](const QVariant& v) { return v.isValid() && NumberOf(v) == wanted; };
    }
    // The first match in the active order wins. With no match the cursor does not move and the
    // result is false.
    for (Record* record : m_view) {
        if (matches(record->Values.at(index))) {
            MoveTo(record, false, false);
            return true;
        }
    }
    return false;
}

TBookmark TTable::GetBookmark() const
{
    CheckActive();
    // 0 is never a record id (ids start at 1), so it marks "no record" here.
    if (m_state == TDataSetState::Insert || !m_current)
        return 0;
    return m_current->Id;
}

void TTable::GotoBookmark(TBookmark bookmark)
{
    CheckBrowseMode();
    Record* record = FindRecord(bookmark);
    if (!record)
        Fail(QStringLiteral("Record not found"));
    // The record may be hidden by the filter; it is still made current, with Row -1.
    MoveTo(record, false, false);
}

bool TTable::BookmarkValid(TBookmark bookmark) const
{
    return m_active && bookmark != 0 && FindRecord(bookmark) != nullptr;
}

TTable::Record* TTable::FindRecord(TBookmark bookmark) const
{
    // Binary search on the id relies on m_records staying in ascending id order. The equality test
    // then tells a deleted record from a live one.
    const auto it =
        std::lower_bound(m_records.begin(), m_records.end(), bookmark,
                         [](const std::unique_ptr<Record>& record, TBookmark id) { return record->Id < id; });
    return it != m_records.end() && (*it)->Id == bookmark ? it->get() : nullptr;
}

// ===========================================================================
// Which records are visible: the filter and the view it leaves
// ===========================================================================

void TTable::RebuildView()
{
    m_view.clear();
    m_view.reserve(m_sorted.size());
    for (Record* record : m_sorted) {
        // With the filter off, every record is shown, whatever its Visible flag says.
        if (!m_filtered || record->Visible) {
            record->Row = int(m_view.size());
            m_view.push_back(record);
        } else {
            record->Row = -1;
        }
    }
}

bool TTable::Accepts(Record& record)
{
    if (!OnFilterRecord)
        return true;
    // For the callback's duration the fields read this record, through m_probe, as ActiveValues
    // shows.
    ProbeScope probe(*this, record, TDataSetState::Filter);
    return OnFilterRecord(this);
}

void TTable::ForEachRecord(const std::function<void()>& visit)
{
    // A read-only walk: an edit in progress stays in progress, untouched.
    CheckActive();
    CheckNoCallback();
    // Every record is visited, hidden ones included, in natural order.
    for (const auto& record : m_records) {
        ProbeScope probe(*this, *record, TDataSetState::Filter);
        visit();
    }
}

void TTable::SetFiltered(bool filtered)
{
    // On a closed table only the switch is stored.
    if (!m_active) {
        m_filtered = filtered;
        return;
    }
    CheckBrowseMode();
    if (filtered) {
        // Every record is asked anew (the filter's inputs may have changed even
        // when it was on already); a callback that throws changes nothing.
        std::vector<char> visible;
        // The answers are gathered first and applied in a second pass. If the callback throws
        // partway, no Visible flag has changed yet.
        visible.reserve(m_records.size());
        for (const auto& record : m_records)
            visible.push_back(Accepts(*record) ? 1 : 0);
        for (size_t i = 0; i < m_records.size(); ++i)
            m_records[i]->Visible = visible[i] != 0;
    } else if (!m_filtered) {
        return;
    }
    m_filtered = filtered;
    RebuildView();
    // If the current record is now hidden, or there was none, the first visible record becomes
    // current with Bof set. Otherwise the cursor keeps its record.
    if (!m_current || m_current->Row < 0) {
        // The current record went out of sight: the first visible one takes over.
        m_current = m_view.empty() ? nullptr : m_view.front();
        m_bof = true;
        m_eof = m_view.empty();
    } else {
        m_bof = m_eof = false;
    }
    NotifyDataChanged();
    NotifyCurrent();
}

// ===========================================================================
// Rows of the view for the views, without moving the cursor
// ===========================================================================

QVariant TTable::ValueAt(int row, int fieldIndex) const
{
    // Out-of-range requests or a closed table give an empty result instead of throwing.
    if (!m_active || row < 0 || row >= int(m_view.size()) || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QVariant();
    return m_view[size_t(row)]->Values.at(fieldIndex);
}

QString TTable::DisplayTextAt(int row, int fieldIndex) const
{
    if (!m_active || row < 0 || row >= int(m_view.size()) || fieldIndex < 0 || fieldIndex >= FieldCount())
        return QString();
    // The field's DisplayFormat is applied through FormatValue.
    return FormatValue(*m_fields[size_t(fieldIndex)], m_view[size_t(row)]->Values.at(fieldIndex));
}

TBookmark TTable::BookmarkAt(int row) const
{
    if (!m_active || row < 0 || row >= int(m_view.size()))
        return 0;
    return m_view[size_t(row)]->Id;
}

int TTable::RowOf(TBookmark bookmark) const
{
    if (!m_active)
        return -1;
    // An unknown id, and a record hidden by the filter, both give -1.
    const Record* record = FindRecord(bookmark);
    return record ? record->Row : -1;
}
