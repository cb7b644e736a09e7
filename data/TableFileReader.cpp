// Reading a table file: its members checked, its columns matched to the
// table's fields, its rows decoded into records' values.

#include "data/FieldValue.h"
#include "data/JsonReader.h"
#include "data/TableFile.h"

#include <limits>

namespace TableFile {

namespace {

struct FileField {
    QString Name;
    QString Type;
    QByteArray Definition; // the definition object's text
};

// How the file's columns map onto the table: for each column, the table field
// it fills, or (-1 there) the kept field it is.
struct TColumnMap {
    std::vector<int> Targets;
    std::vector<int> KeptSlots;
    int KeptCount = 0;
};

// Reads one row straight into a record's values, and the texts of its kept
// fields beside them.
class RowDecoder {
public:
    RowDecoder(JsonReader& reader, const std::vector<TFieldDef>& fields, const TColumnMap& map)
        : m_reader(reader)
        , m_fields(fields)
        , m_map(map)
        , m_caches(map.Targets.size())
    {
    }

    void Rows(TDecoded& decoded)
    {
        m_reader.Array([&] {
            decoded.Rows.push_back(QVector<QVariant>(qsizetype(m_fields.size())));
            TKeptValues* kept = nullptr;
            if (m_map.KeptCount > 0) {
                decoded.KeptValues.push_back(TKeptValues(m_map.KeptCount));
                kept = &decoded.KeptValues.back();
            }
            Row(decoded.Rows.back(), kept);
        });
    }

private:
    void Row(QVector<QVariant>& values, TKeptValues* kept)
    {
        const std::vector<int>& targets = m_map.Targets;
        size_t column = 0;
        m_reader.Array([&] {
            if (column >= targets.size())
                m_reader.Corrupt();
            const int target = targets[column];
            if (target >= 0) {
                if (!m_reader.Null())
                    values[target] = Value(m_fields[size_t(target)], m_caches[column]);
            } else if (!m_reader.Null()) {
                const char* start = m_reader.Position();
                m_reader.Skip();
                (*kept)[m_map.KeptSlots[column]] = QByteArray(start, m_reader.Position() - start);
            }
            ++column;
        });
        if (column != targets.size())
            m_reader.Corrupt();
    }

    QVariant Value(const TFieldDef& def, JsonReader::StringCache& cache)
    {
        switch (def.DataType) {
        case TFieldType::AutoInc:
        case TFieldType::Integer:
            return QVariant(int(m_reader.Integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        case TFieldType::Smallint: return QVariant(int(m_reader.Integer(-32768, 32767)));
        case TFieldType::Float:
        case TFieldType::Date:
        case TFieldType::Time:
        case TFieldType::DateTime: return QVariant(m_reader.Number());
        case TFieldType::String: {
            const QString text = m_reader.CachedString(cache);
            if (text.isEmpty())
                return QVariant(); // an empty string is stored as null
            return QVariant(FieldValue::CutToSize(text, def.Size));
        }
        case TFieldType::Boolean: return QVariant(m_reader.Bool());
        }
        m_reader.Corrupt();
    }

    JsonReader& m_reader;
    const std::vector<TFieldDef>& m_fields;
    const TColumnMap& m_map;
    std::vector<JsonReader::StringCache> m_caches;
};

} // namespace

TDecoded Decode(const QByteArray& bytes, const QString& table, const std::vector<TFieldDef>& fields)
{
    JsonReader reader(bytes.constData(), bytes.constData() + bytes.size(), table);
    TDecoded decoded;

    bool seenFormat = false, seenVersion = false, seenTable = false, seenFields = false, seenIndexes = false,
         seenAutoInc = false, seenRows = false;
    std::vector<FileField> fileFields;
    TColumnMap columns;
    bool mapped = false;
    const char* deferredRows = nullptr;

    const auto once = [&](bool& seen) {
        if (seen)
            reader.Corrupt();
        seen = true;
    };

    // Matches the file's columns to the table's data fields; runs once the
    // file is known to be a table file, so another program's JSON is reported
    // as such rather than as a missing field.
    const auto map = [&] {
        std::vector<int>& targets = columns.Targets;
        targets.assign(fileFields.size(), -1);
        for (size_t f = 0; f < fields.size(); ++f) {
            const TFieldDef& def = fields[f];
            if (def.Kind != TFieldKind::Data)
                continue;
            int column = -1;
            for (size_t c = 0; c < fileFields.size(); ++c) {
                if (fileFields[c].Name.compare(def.Name, Qt::CaseInsensitive) == 0) {
                    if (column >= 0)
                        reader.Corrupt(); // the same field twice
                    column = int(c);
                }
            }
            if (column < 0)
                throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(table, def.Name));
            const QString expected = FieldTypeName(def.DataType);
            if (fileFields[size_t(column)].Type != expected)
                throw EDatabaseError(QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                                         .arg(table, def.Name, expected, fileFields[size_t(column)].Type));
            targets[size_t(column)] = int(f);
        }
        // The other columns are kept, each after the table field before it.
        columns.KeptSlots.assign(fileFields.size(), -1);
        int after = -1;
        for (size_t c = 0; c < fileFields.size(); ++c) {
            if (targets[c] >= 0) {
                after = targets[c];
                continue;
            }
            columns.KeptSlots[c] = columns.KeptCount++;
            decoded.Kept.push_back(TKeptField{fileFields[c].Definition, after});
        }
        mapped = true;
    };
    const auto readyToMap = [&] { return seenFormat && seenVersion && seenFields; };

    reader.SkipBom();
    if (reader.Peek() != '{')
        reader.Corrupt();
    reader.Object([&](const QString& key) {
        if (key == QLatin1String("format")) {
            once(seenFormat);
            if (reader.Peek() != '"' || reader.String() != QLatin1String(FormatMarker))
                reader.Corrupt();
        } else if (key == QLatin1String("version")) {
            once(seenVersion);
            if (reader.Integer(0, 1000000) != FormatVersion)
                reader.Corrupt();
        } else if (key == QLatin1String("table")) {
            once(seenTable);
            reader.String(); // informative: a table reads its file whatever its name
        } else if (key == QLatin1String("fields")) {
            once(seenFields);
            reader.Array([&] {
                FileField field;
                bool name = false, type = false;
                reader.Peek(); // to the definition's first character
                const char* start = reader.Position();
                reader.Object([&](const QString& member) {
                    if (member == QLatin1String("name")) {
                        field.Name = reader.String();
                        name = true;
                    } else if (member == QLatin1String("type")) {
                        field.Type = reader.String();
                        type = true;
                    } else if (member == QLatin1String("size")) {
                        reader.Integer(0, std::numeric_limits<int>::max());
                    } else if (member == QLatin1String("readOnly") || member == QLatin1String("required")) {
                        reader.Bool();
                    } else {
                        reader.Skip();
                    }
                });
                if (!name || !type || field.Name.isEmpty())
                    reader.Corrupt();
                field.Definition = QByteArray(start, reader.Position() - start);
                fileFields.push_back(std::move(field));
            });
        } else if (key == QLatin1String("indexes")) {
            once(seenIndexes);
            if (reader.Peek() != '[')
                reader.Corrupt();
            reader.Skip(); // informative: the table's own index definitions apply
        } else if (key == QLatin1String("autoIncrement")) {
            once(seenAutoInc);
            decoded.AutoIncrement = reader.Integer(0, std::numeric_limits<int>::max() + qint64(1));
        } else if (key == QLatin1String("rows")) {
            once(seenRows);
            if (reader.Peek() != '[')
                reader.Corrupt();
            if (!mapped && readyToMap())
                map();
            if (mapped) {
                RowDecoder(reader, fields, columns).Rows(decoded);
            } else {
                // Fields not known yet (a hand-edited file in another order):
                // check the syntax now, decode once the header is complete.
                deferredRows = reader.Position();
                reader.Skip();
            }
        } else {
            reader.Skip();
        }
    });
    if (!reader.AtEnd() || !seenFormat || !seenVersion || !seenFields || !seenRows)
        reader.Corrupt();
    if (!mapped)
        map();
    if (deferredRows) {
        reader.Seek(deferredRows);
        RowDecoder(reader, fields, columns).Rows(decoded);
    }
    return decoded;
}

} // namespace TableFile
