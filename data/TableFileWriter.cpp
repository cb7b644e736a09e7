// Writing a table file: the JSON text of the definitions and rows.

#include "data/JsonWriter.h"
#include "data/TableFile.h"

namespace TableFile {

namespace {

// The stored value of a field as the table keeps it (int, double, QString or
// bool); the typed reads avoid QVariant's conversion machinery on the hot path.
void AppendValue(JsonWriter& out, TFieldType type, const QVariant& value)
{
    if (!value.isValid()) {
        out.Append(std::string_view("null"));
        return;
    }
    switch (type) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
    case TFieldType::Smallint:
        out.AppendInt(value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData()) : value.toInt());
        break;
    case TFieldType::Float:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        out.AppendDouble(value.typeId() == QMetaType::Double ? *static_cast<const double*>(value.constData()) : value.toDouble());
        break;
    case TFieldType::String:
        if (value.typeId() == QMetaType::QString)
            out.AppendString(*static_cast<const QString*>(value.constData()));
        else
            out.AppendString(value.toString());
        break;
    case TFieldType::Boolean:
        out.AppendBool(value.toBool());
        break;
    }
}

} // namespace

std::string Encode(const TWriteHeader& header, const std::vector<const QVector<QVariant>*>& rows)
{
    const size_t columns = header.Fields.size();
    JsonWriter out(4096 + rows.size() * (columns * 14 + 4));
    out.Append(std::string_view("{\"format\":"));
    out.AppendString(QLatin1String(FormatMarker));
    out.Append(std::string_view(",\"version\":"));
    out.AppendInt(FormatVersion);
    out.Append(std::string_view(",\"table\":"));
    out.AppendString(header.Table);
    out.Append(std::string_view(",\"fields\":["));
    for (size_t i = 0; i < columns; ++i) {
        const TFieldDef& def = *header.Fields[i];
        out.Append(std::string_view(i ? ",\n{\"name\":" : "\n{\"name\":"));
        out.AppendString(def.Name);
        out.Append(std::string_view(",\"type\":"));
        out.AppendString(FieldTypeName(def.DataType));
        out.Append(std::string_view(",\"size\":"));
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
    for (const QVector<QVariant>* row : rows) {
        out.Append(std::string_view(first ? "\n[" : ",\n["));
        first = false;
        const QVariant* values = row->constData();
        for (size_t i = 0; i < columns; ++i) {
            if (i)
                out.Append(',');
            AppendValue(out, header.Fields[i]->DataType, values[header.ValueIndexes[i]]);
        }
        out.Append(']');
    }
    out.Append(std::string_view("\n]}\n"));
    return out.Take();
}

} // namespace TableFile
