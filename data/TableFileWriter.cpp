// Writing a table file: the JSON text of the definitions and rows.

#include "data/JsonWriter.h"
#include "data/TableFile.h"

namespace TableFile {

namespace {

// The stored value of a field as the table keeps it (int, double, QString or
// bool); the typed reads avoid QVariant's conversion machinery on the hot path.
void AppendValue(JsonWriter& out, TFieldType type, const QVariant& value)
{
    // An invalid QVariant is a field's empty value and is written as JSON null.
    if (!value.isValid()) {
        out.Append(std::string_view("null"));
        return;
    }
    switch (type) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
    case TFieldType::Smallint:
        // When the variant already holds an int it is read in place; other types go through toInt.
        out.AppendInt(value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData()) : value.toInt());
        break;
    case TFieldType::Float:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        // Date, Time and DateTime are stored as doubles, like Float, and written the same way.
        out.AppendDouble(value.typeId() == QMetaType::Double ? *static_cast<const double*>(value.constData())
                                                             : value.toDouble());
        break;
    case TFieldType::String:
        if (value.typeId() == QMetaType::QString)
            out.AppendString(*static_cast<const QString*>(value.constData()));
        else
            out.AppendString(value.toString());
        break;
    case TFieldType::Boolean: out.AppendBool(value.toBool()); break;
    }
}

} // namespace

std::string Encode(const TWriteHeader& header, const std::vector<TWriteRow>& rows)
{
    // The file's columns: the table's stored fields in order, each kept field
    // right after the table field it followed when it was read.
    struct Column {
        const TFieldDef* Def = nullptr; // a table field, or
        int ValueIndex = -1;
        int Kept = -1; // the index of a kept field
    };
    const std::vector<TKeptField> none;
    // Without kept fields an empty vector is used, so the loops below need no null checks.
    const std::vector<TKeptField>& kept = header.Kept ? *header.Kept : none;
    std::vector<Column> columns;
    columns.reserve(header.Fields.size() + kept.size());
    // Appends every kept field whose After equals the given index, in the order they were read;
    // each call scans all kept fields.
    const auto addKept = [&](int after) {
        for (size_t k = 0; k < kept.size(); ++k)
            if (kept[k].After == after)
                columns.push_back({nullptr, -1, int(k)});
    };
    // Kept fields with After -1 came before every table field, so they open the column list.
    addKept(-1);
    for (size_t i = 0; i < header.Fields.size(); ++i) {
        columns.push_back({header.Fields[i], header.ValueIndexes[i], -1});
        // After is a table field's index, which is also its record's value index, so it is matched
        // against ValueIndexes[i] rather than i. Fields Codigo(0), Total(1, calculated), Nome(2)
        // store Codigo and Nome with ValueIndexes 0 and 2; a kept field read after Nome has After
        // 2 and follows it.
        addKept(header.ValueIndexes[i]);
    }

    // A starting capacity: 4096 bytes for the header plus about 14 per cell and 4 per row, so 1000
    // rows of 5 columns ask for 4096 + 1000 × 74 = 78096 bytes.
    JsonWriter out(4096 + rows.size() * (columns.size() * 14 + 4));
    out.Append(std::string_view("{\"format\":"));
    out.AppendString(QLatin1String(FormatMarker));
    out.Append(std::string_view(",\"version\":"));
    out.AppendInt(FormatVersion);
    out.Append(std::string_view(",\"table\":"));
    out.AppendString(header.Table);
    out.Append(std::string_view(",\"fields\":["));
    for (size_t i = 0; i < columns.size(); ++i) {
        out.Append(std::string_view(i ? ",\n" : "\n"));
        if (columns[i].Kept >= 0) {
            const QByteArray& definition = kept[size_t(columns[i].Kept)].Definition;
            // A kept definition is copied byte for byte as Decode captured it, so its unknown
            // members survive.
            out.Append(std::string_view(definition.constData(), size_t(definition.size())));
            continue;
        }
        const TFieldDef& def = *columns[i].Def;
        out.Append(std::string_view("{\"name\":"));
        out.AppendString(def.Name);
        out.Append(std::string_view(",\"type\":"));
        out.AppendString(FieldTypeName(def.DataType));
        out.Append(std::string_view(",\"size\":"));
        // Only strings carry a size; every other type writes 0.
        out.AppendInt(def.DataType == TFieldType::String ? def.Size : 0);
        out.Append(std::string_view(",\"readOnly\":"));
        out.AppendBool(def.ReadOnly);
        out.Append(std::string_view(",\"required\":"));
        out.AppendBool(def.Required);
        out.Append('}');
    }
    out.Append(std::string_view("],\n\"indexes\":["));
    for (size_t i = 0; i < header.Indexes.size(); ++i) {
        const TIndexDef& index = *header.Indexes[i];
        out.Append(std::string_view(i ? ",{\"name\":" : "{\"name\":"));
        out.AppendString(index.Name);
        out.Append(std::string_view(",\"field\":"));
        out.AppendString(index.Field);
        out.Append(std::string_view(",\"descending\":"));
        out.AppendBool(index.Descending);
        out.Append('}');
    }
    out.Append(std::string_view("],\n\"autoIncrement\":"));
    out.AppendInt(header.AutoIncrement);
    out.Append(std::string_view(",\n\"rows\":["));
    bool first = true;
    for (const TWriteRow& row : rows) {
        out.Append(std::string_view(first ? "\n[" : ",\n["));
        first = false;
        // Values must hold an entry at every ValueIndexes position; nothing here checks its
        // length.
        const QVariant* values = row.Values->constData();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                out.Append(',');
            const Column& column = columns[i];
            if (column.Kept < 0) {
                AppendValue(out, column.Def->DataType, values[column.ValueIndex]);
                continue;
            }
            // A record the file did not hold (appended since) has no value here.
            if (!row.Kept || column.Kept >= row.Kept->size() || row.Kept->at(column.Kept).isEmpty()) {
                out.Append(std::string_view("null"));
                continue;
            }
            const QByteArray& raw = row.Kept->at(column.Kept);
            // The kept value is written back as the JSON text it was read as, unparsed.
            out.Append(std::string_view(raw.constData(), size_t(raw.size())));
        }
        out.Append(']');
    }
    // The closing bracket ends the rows and the brace ends the object, followed by a final
    // newline.
    out.Append(std::string_view("\n]}\n"));
    return out.Take();
}

} // namespace TableFile
