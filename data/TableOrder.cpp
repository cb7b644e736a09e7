// TTable: index definitions and the order of the records under the active one.

#include "data/FieldValue.h"
#include "data/TableRecord.h"

#include <QHash>

#include <algorithm>

using FieldValue::NumberOf;
using FieldValue::StringOf;

// ===========================================================================
// Indexes: their definitions and which one orders the table
// ===========================================================================

// Index names match whatever their letter case, like field names.
int TTable::IndexPosition(const QString& name) const
{
    for (size_t i = 0; i < m_indexDefs.size(); ++i)
        if (m_indexDefs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TTable::AddIndex(const QString& name, const QString& field, bool descending, bool stored)
{
    if (name.isEmpty())
        Fail(QStringLiteral("Index name missing"));
    const TField* indexed = FieldByName(field);
    const TIndexDef def{name, indexed->FieldName(), descending, stored};
    const int existing = IndexPosition(name);
    if (existing < 0) {
        m_indexDefs.push_back(def);
        return;
    }
    // Defining an index again replaces it (a table set up anew after a close).
    m_indexDefs[size_t(existing)] = def;
    if (m_active && m_indexName.compare(name, Qt::CaseInsensitive) == 0) {
        CheckBrowseMode();
        ApplyIndex();
        SortAll();
        RebuildView();
        NotifyDataChanged();
        NotifyCurrent();
    }
}

void TTable::DeleteIndex(const QString& name)
{
    if (IndexPosition(name) < 0)
        Fail(QStringLiteral("Index '%1' not found").arg(name));
    const bool activeIndex = m_indexName.compare(name, Qt::CaseInsensitive) == 0 && !m_indexName.isEmpty();
    if (activeIndex)
        SetIndexName(QString());
    // Looked up again: leaving the index posts an edit in progress, and the
    // handlers of that post may have changed the definitions.
    if (const int position = IndexPosition(name); position >= 0)
        m_indexDefs.erase(m_indexDefs.begin() + position);
}

bool TTable::HasIndex(const QString& name) const
{
    return IndexPosition(name) >= 0;
}

void TTable::SetIndexName(const QString& name)
{
    QString canonical;
    if (!name.isEmpty()) {
        const int position = IndexPosition(name);
        if (position < 0)
            Fail(QStringLiteral("Index '%1' not found").arg(name));
        canonical = m_indexDefs[size_t(position)].Name;
    }
    if (!m_active) {
        m_indexName = canonical;
        return;
    }
    CheckBrowseMode();
    m_indexName = canonical;
    ApplyIndex();
    SortAll();
    RebuildView();
    m_bof = m_eof = m_view.empty();
    NotifyDataChanged();
    NotifyCurrent();
}

void TTable::ApplyIndex()
{
    m_sortField = -1;
    m_sortDescending = false;
    if (m_indexName.isEmpty())
        return;
    if (const int position = IndexPosition(m_indexName); position >= 0) {
        const TIndexDef& index = m_indexDefs[size_t(position)];
        if (const TField* field = FindField(index.Field)) {
            m_sortField = field->Index();
            m_sortDescending = index.Descending;
        }
    }
}

// ===========================================================================
// The order of the records under the active index
// ===========================================================================

namespace {

// The primary order of texts: accents and letter case set aside, so that
// "Pará" comes before "Paraíba" and "ana" next to "Ana", as people order names.
QString SortKey(const QString& text)
{
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return text.toCaseFolded();
    QString key;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    key.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            key += c;
    return key.toCaseFolded();
}

// Texts that share a sort key still come in a fixed order: case-insensitive,
// then exact.
int CompareTies(const QString& x, const QString& y)
{
    int c = x.compare(y, Qt::CaseInsensitive);
    if (c == 0)
        c = x.compare(y, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareValues(TFieldType type, const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid(), bNull = !b.isValid();
    if (aNull || bNull)
        return int(bNull) - int(aNull); // null sorts before any value
    if (type == TFieldType::String) {
        QString sa, sb;
        const QString& x = StringOf(a, sa);
        const QString& y = StringOf(b, sb);
        const int c = SortKey(x).compare(SortKey(y));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return CompareTies(x, y);
    }
    const double x = NumberOf(a), y = NumberOf(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

bool TTable::Less(const Record* a, const Record* b) const
{
    if (m_sortField >= 0) {
        const int c = CompareValues(m_fieldDefs[size_t(m_sortField)].DataType, a->Values.at(m_sortField),
                                    b->Values.at(m_sortField));
        if (c != 0)
            return m_sortDescending ? c > 0 : c < 0;
    }
    return a->Id < b->Id; // ties keep the natural order
}

void TTable::SortAll()
{
    m_sorted.clear();
    m_sorted.reserve(m_records.size());
    for (const auto& record : m_records)
        m_sorted.push_back(record.get());
    if (m_sortField < 0)
        return;
    if (m_fieldDefs[size_t(m_sortField)].DataType == TFieldType::String) {
        // A column of texts holds few distinct values (user names, states):
        // they are put in order once, and the records are then sorted on
        // their rank, a plain number, instead of comparing texts again and again.
        QHash<QString, int> rankOf;
        std::vector<QString> distinct;
        std::vector<int> ranks;
        ranks.reserve(m_sorted.size());
        for (Record* record : m_sorted) {
            const QVariant& value = record->Values.at(m_sortField);
            if (!value.isValid()) {
                ranks.push_back(-1); // nulls first
                continue;
            }
            QString scratch;
            const QString& text = StringOf(value, scratch);
            auto it = rankOf.find(text);
            if (it == rankOf.end()) {
                it = rankOf.insert(text, int(distinct.size()));
                distinct.push_back(text);
            }
            ranks.push_back(it.value());
        }
        std::vector<int> byText(distinct.size());
        for (size_t i = 0; i < byText.size(); ++i)
            byText[i] = int(i);
        std::vector<QString> keys;
        keys.reserve(distinct.size());
        for (const QString& text : distinct)
            keys.push_back(SortKey(text));
        std::sort(byText.begin(), byText.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return c != 0 ? c < 0 : CompareTies(distinct[size_t(a)], distinct[size_t(b)]) < 0;
        });
        std::vector<int> order(distinct.size());
        for (size_t position = 0; position < byText.size(); ++position)
            order[size_t(byText[position])] = int(position);

        struct RankKey {
            int Rank;
            Record* Rec;
        };
        std::vector<RankKey> sortable;
        sortable.reserve(m_sorted.size());
        for (size_t i = 0; i < m_sorted.size(); ++i)
            sortable.push_back({ranks[i] < 0 ? -1 : order[size_t(ranks[i])], m_sorted[i]});
        const bool descending = m_sortDescending;
        std::sort(sortable.begin(), sortable.end(), [descending](const RankKey& a, const RankKey& b) {
            if (a.Rank != b.Rank)
                return descending ? a.Rank > b.Rank : a.Rank < b.Rank;
            return a.Rec->Id < b.Rec->Id;
        });
        for (size_t i = 0; i < sortable.size(); ++i)
            m_sorted[i] = sortable[i].Rec;
        return;
    }
    // Numbers: sort on extracted keys, which is several times quicker than
    // going through the values at each comparison.
    struct Key {
        double Value;
        int Null; // 0 for null, 1 otherwise, so nulls come first
        Record* Rec;
    };
    std::vector<Key> keys;
    keys.reserve(m_sorted.size());
    for (Record* record : m_sorted) {
        const QVariant& value = record->Values.at(m_sortField);
        keys.push_back(value.isValid() ? Key{NumberOf(value), 1, record} : Key{0.0, 0, record});
    }
    const bool descending = m_sortDescending;
    std::sort(keys.begin(), keys.end(), [descending](const Key& a, const Key& b) {
        int c = a.Null != b.Null ? a.Null - b.Null : (a.Value < b.Value ? -1 : (a.Value > b.Value ? 1 : 0));
        if (descending)
            c = -c;
        if (c != 0)
            return c < 0;
        return a.Rec->Id < b.Rec->Id;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        m_sorted[i] = keys[i].Rec;
}

void TTable::PlaceSorted(Record* record)
{
    const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), record,
                                     [this](const Record* a, const Record* b) { return Less(a, b); });
    m_sorted.insert(at, record);
}

void TTable::RemoveSorted(Record* record)
{
    // By identity, not by key: the record's values may have changed already.
    const auto it = std::find(m_sorted.begin(), m_sorted.end(), record);
    if (it != m_sorted.end())
        m_sorted.erase(it);
}

qsizetype TTable::ViewPositionAfter(const Record* record) const
{
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), record,
                                     [this](const Record* a, const Record* b) { return Less(a, b); });
    return it - m_view.begin();
}