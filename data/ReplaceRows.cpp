#include "data/ReplaceRows.h"

#include <utility>

namespace {

// Puts things back however the replacement ends.
class RestoreOnExit final {
public:
    explicit RestoreOnExit(TTable& table)
        : m_table(table)
        , m_filtered(table.Filtered())
        , m_indexName(table.IndexName())
        , m_afterPost(std::exchange(table.AfterPost, nullptr))
    {
        // In the natural order every new record goes at the end, and the
        // index sorts them all once when it is back.
        if (m_filtered)
            table.SetFiltered(false);
        if (!m_indexName.isEmpty())
            table.SetIndexName(QString());
    }
    ~RestoreOnExit()
    {
        m_table.AfterPost = std::move(m_afterPost);
        if (!m_indexName.isEmpty())
            m_table.SetIndexName(m_indexName);
        if (m_filtered)
            m_table.SetFiltered(true);
    }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

private:
    TTable& m_table;
    bool m_filtered;
    QString m_indexName;
    std::function<void(TTable*)> m_afterPost;
};

void Assign(TTable& table, const std::vector<int>& fields, const QVector<QVariant>& row)
{
    for (size_t i = 0; i < fields.size(); ++i)
        table.Fields(fields[i])->SetValue(i < size_t(row.size()) ? row[qsizetype(i)] : QVariant());
    table.Post();
}

// Makes the records hold `rows`, in the natural order. Records are rewritten
// in place where they exist, which keeps the order untouched; a deletion makes
// the table rebuild its view, so only the surplus is deleted, from the end.
void Fill(TTable& table, const std::vector<int>& fields, const std::vector<QVector<QVariant>>& rows)
{
    size_t next = 0;
    for (table.First(); !table.Eof() && next < rows.size(); table.Next()) {
        table.Edit();
        Assign(table, fields, rows[next++]);
    }
    while (table.RecordCount() > int(rows.size())) {
        table.Last();
        table.Delete();
    }
    for (; next < rows.size(); ++next) {
        table.Append();
        Assign(table, fields, rows[next]);
    }
}

} // namespace

void ReplaceRows(TTable& table, const std::vector<QVector<QVariant>>& rows)
{
    if (!table.Active())
        throw EDatabaseError(table.Name() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
    if (table.State() != TDataSetState::Browse)
        throw EDatabaseError(table.Name() +
                             QStringLiteral(": a tabela está em edição; as linhas não foram substituídas"));

    std::vector<int> fields;
    for (const TFieldDef& def : table.FieldDefs()) {
        if (def.Kind != TFieldKind::Data)
            continue;
        if (def.ReadOnly)
            throw EDatabaseError(table.Name() + QStringLiteral(": Field '%1' cannot be modified").arg(def.Name));
        fields.push_back(table.FindField(def.Name)->Index());
    }

    std::vector<QVector<QVariant>> previous;
    table.ForEachRecord([&] {
        QVector<QVariant> row;
        row.reserve(qsizetype(fields.size()));
        for (const int field : fields)
            row << table.Fields(field)->Value();
        previous.push_back(std::move(row));
    });

    const TControlsDisabled frozen(table);
    const RestoreOnExit restore(table);
    try {
        Fill(table, fields, rows);
        table.SaveToFile();
    } catch (...) {
        // Back to the previous records, which are what the file still holds.
        try {
            table.Cancel();
            Fill(table, fields, previous);
        } catch (...) {
        }
        throw;
    }
}
