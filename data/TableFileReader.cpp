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
};

// Reads one row straight into a record's values.
class RowDecoder {
public:
    RowDecoder(JsonReader& reader, const std::vector<TFieldDef>& fields, std::vector<int> targets)
        : m_reader(reader), m_fields(fields), m_targets(std::move(targets)), m_caches(m_targets.size())
    {
    }

    void Rows(std::vector<QVector<QVariant>>& rows)
    {
        m_reader.Array([&] { rows.push_back(Row()); });
    }

private:
    QVector<QVariant> Row()
    {
        QVector<QVariant> values(qsizetype(m_fields.size()));
        size_t column = 0;
        m_reader.Array([&] {
            if (column >= m_targets.size())
                m_reader.Corrupt();
            const int target = m_targets[column];
            if (target < 0)
                m_reader.Skip();
            else if (!m_reader.Null())
                values[target] = Value(m_fields[size_t(target)], m_caches[column]);
            ++column;
        });
        if (column != m_targets.size())
            m_reader.Corrupt();
        return values;
    }

    QVariant Value(const TFieldDef& def, JsonReader::StringCache& cache)
    {
        switch (def.DataType) {
        case TFieldType::AutoInc:
        case TFieldType::Integer:
            return QVariant(int(m_reader.Integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        case TFieldType::Smallint:
            return QVariant(int(m_reader.Integer(-32768, 32767)));
        case TFieldType::Float:
        case TFieldType::Date:
        case TFieldType::Time:
        case TFieldType::DateTime:
            return QVariant(m_reader.Number());
        case TFieldType::String: {
            const QString text = m_reader.CachedString(cache);
            if (text.isEmpty())
                return QVariant(); // an empty string is stored as null
            return QVariant(FieldValue::CutToSize(text, def.Size));
        }
        case TFieldType::Boolean:
            return QVariant(m_reader.Bool());
        }
        m_reader.Corrupt();
    }

    JsonReader& m_reader;
    const std::vector<TFieldDef>& m_fields;
    std::vector<int> m_targets;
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
    std::vector<int> targets; // file column -> table field index, -1 to skip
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
                RowDecoder(reader, fields, targets).Rows(decoded.Rows);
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
        RowDecoder(reader, fields, targets).Rows(decoded.Rows);
    }
    return decoded;
}

} // namespace TableFile
