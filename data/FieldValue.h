#pragma once

// How the table store converts values: the types of fields, the stored value
// of a field (int, double, QString or bool in a QVariant; invalid when null),
// texts read as numbers and dates the way the program writes them, and
// strings cut to their field's size.

#include "core/DateTime.h"
#include "data/Table.h"

#include <QString>
#include <QVariant>

namespace FieldValue {

inline bool IsIntegerType(TFieldType type)
{
    return type == TFieldType::AutoInc || type == TFieldType::Integer || type == TFieldType::Smallint;
}

inline bool IsDateType(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

inline bool IsNumericType(TFieldType type)
{
    return IsIntegerType(type) || type == TFieldType::Float || IsDateType(type);
}

// The stored number of a numeric value without QVariant's general conversion
// (sorting and saving call it for every record).
inline double NumberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double: return *static_cast<const double*>(value.constData());
    case QMetaType::Int: return *static_cast<const int*>(value.constData());
    case QMetaType::Bool: return *static_cast<const bool*>(value.constData()) ? 1.0 : 0.0;
    default: return value.toDouble();
    }
}

// The stored text of a string value; `scratch` holds a converted one.
inline const QString& StringOf(const QVariant& value, QString& scratch)
{
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    scratch = value.toString();
    return scratch;
}

// A whole number in decimal, blanks around it allowed.
bool ParseInteger(const QString& text, qint64& result);
// A number written the way FloatToStr writes it: the settings' decimal
// separator, an optional exponent, no grouping.
bool ParseFloat(const QString& text, double& result);
// A date, a time or both, as the field of `type` takes them.
bool ParseDateTime(const QString& text, TFieldType type, TDateTime& result);

// The value as text without a display format (what AsString gives).
QString ValueText(TFieldType type, const QVariant& value);

// `text` cut to its first `size` UTF-16 characters (no cut when size is 0); a
// surrogate pair is never split, so the cut may be one character shorter.
QString CutToSize(const QString& text, int size);

} // namespace FieldValue
