// Converting values: parsing, text, the typed reads and writes of TField, and
// what a table stores for a value assigned to a field.

#include "data/FieldValue.h"

#include "core/Format.h"
#include "data/TableRecord.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace FieldValue {

namespace {

// "h:n", "h:n:s" or "h:n:s.zzz" with the settings' time separator.
bool ParseTime(const QString& text, TDateTime& result)
{
    // Example, with ':' as the time separator: "12:30:05.250" splits into "12", "30" and "05.250".
    // The third part gives 250 milliseconds and then "05", so the numbers are 12, 30, 5 and 250.
    // TryEncodeTime checks the ranges.
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (i == 2) {
            // A '.' is looked for first, so it separates milliseconds whatever the settings'
            // decimal separator is.
            qsizetype dot = part.indexOf(QLatin1Char('.'));
            if (dot < 0)
                dot = part.indexOf(FormatSettings().DecimalSeparator);
            if (dot >= 0) {
                bool ok = false;
                numbers[3] = part.mid(dot + 1).toInt(&ok);
                if (!ok)
                    return false;
                part.truncate(dot);
            }
        }
        bool ok = false;
        numbers[i] = part.toInt(&ok);
        // Each of hours, minutes and seconds must be one or two characters, so "123:00" fails. The
        // millisecond digits have no such limit.
        if (!ok || part.isEmpty() || part.size() > 2)
            return false;
    }
    return TryEncodeTime(numbers[0], numbers[1], numbers[2], numbers[3], result);
}

} // namespace

bool ParseInteger(const QString& text, qint64& result)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    // The text has already been trimmed, and an empty text was refused above. A number outside the
    // qint64 range leaves ok false.
    result = trimmed.toLongLong(&ok, 10);
    return ok;
}

bool ParseFloat(const QString& text, double& result)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar separator = FormatSettings().DecimalSeparator;
    std::string ascii;
    ascii.reserve(size_t(trimmed.size()));
    // This copies into ASCII, turning the settings' separator into '.' and refusing any other
    // character, so grouping, inner spaces, "inf" and "nan" all fail. With ',' as the separator,
    // "1,5e3" becomes "1.5e3", which reads as 1500.
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c == separator)
            ascii += '.';
        else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('+') ||
                 c == QLatin1Char('e') || c == QLatin1Char('E'))
            ascii += char(c.unicode());
        else
            return false;
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // from_chars takes no leading '+', so the '+' is skipped. It is kept when it stands alone or
    // comes before '-', so that "+-1" fails instead of reading as -1.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto parsed = std::from_chars(begin, end, value);
    // The whole text must be consumed. A value too large for a double reports an error code and
    // fails here, as does any non-finite result.
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value))
        return false;
    result = value;
    return true;
}

bool ParseDateTime(const QString& text, TFieldType type, TDateTime& result)
{
    const QString trimmed = text.trimmed();
    // Date and Time fields parse only their own part. A DateTime field takes a date, a time alone,
    // or both split at the first space.
    if (type == TFieldType::Date)
        return TryStrToDate(trimmed, result);
    if (type == TFieldType::Time)
        return ParseTime(trimmed, result);
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    if (space < 0) {
        if (TryStrToDate(trimmed, result))
            return true;
        return ParseTime(trimmed, result);
    }
    TDateTime date = 0, time = 0;
    if (!TryStrToDate(trimmed.left(space), date) || !ParseTime(trimmed.mid(space + 1), time))
        return false;
    // For a negative day number the time is subtracted so the fraction moves away from zero: date
    // -1 with time 0.25 gives -1.25.
    result = date >= 0 ? date + time : date - time;
    return true;
}

QString ValueText(TFieldType type, const QVariant& value)
{
    if (!value.isValid())
        return QString();
    switch (type) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
    // Integer types are shown through a qint64 cast, so no fraction or exponent appears.
    case TFieldType::Smallint: return QString::number(qint64(NumberOf(value)));
    case TFieldType::Float: return FloatToStr(NumberOf(value));
    case TFieldType::Date: return DateToStr(NumberOf(value));
    case TFieldType::Time: return TimeToStr(NumberOf(value));
    case TFieldType::DateTime: return DateTimeToStr(NumberOf(value));
    case TFieldType::String: return value.toString();
    // These two words are the ones Coerce accepts back for a Boolean field and writes for a bool
    // assigned to a String field.
    case TFieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString();
}

QString CutToSize(const QString& text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    // Example: size 3 on "ab" followed by a surrogate pair (four UTF-16 units). at(2) is the high
    // surrogate, so the cut keeps "ab".
    qsizetype length = size;
    // Never keep half of a surrogate pair: the cut text must stay valid UTF-16.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace FieldValue

using namespace FieldValue;

QString FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::AutoInc: return QStringLiteral("AutoInc");
    case TFieldType::Integer: return QStringLiteral("Integer");
    case TFieldType::Smallint: return QStringLiteral("Smallint");
    case TFieldType::Float: return QStringLiteral("Float");
    case TFieldType::String: return QStringLiteral("String");
    case TFieldType::Boolean: return QStringLiteral("Boolean");
    case TFieldType::Date: return QStringLiteral("Date");
    case TFieldType::Time: return QStringLiteral("Time");
    case TFieldType::DateTime: return QStringLiteral("DateTime");
    }
    // This is reached only for a value outside the listed enumerators.
    return QStringLiteral("Unknown");
}
// ===========================================================================
// TField
// ===========================================================================

namespace {

// What AsFloat and AsDateTime read: 0 for null, a text as `parse` reads it
// (EConvertError "'<text>' <invalid>" when it cannot), a Boolean as 1 or 0,
// any other value as its stored number.
template <class Parse>
double ReadNumber(const TField& field, Parse parse, const char* invalid)
{
    const QVariant value = field.Value();
    if (!value.isValid())
        return 0.0;
    switch (field.DataType()) {
    case TFieldType::String: {
        double result = 0;
        const QString text = value.toString();
        // The message quotes the text, for example "'abc' is not a valid floating point value".
        if (!parse(text, result))
            throw EConvertError(QStringLiteral("'%1' %2").arg(text, QLatin1String(invalid)));
        return result;
    }
    case TFieldType::Boolean: return value.toBool() ? 1.0 : 0.0;
    default: return NumberOf(value);
    }
}

} // namespace

// Each field's definition is read by its index into its table's m_fieldDefs, without a bounds
// check, so m_index must stay within the table's definitions.
#define PULSIM_FIELD_DEF (m_table->m_fieldDefs[size_t(m_index)])

const QString& TField::FieldName() const
{
    return PULSIM_FIELD_DEF.Name;
}
TFieldType TField::DataType() const
{
    return PULSIM_FIELD_DEF.DataType;
}
int TField::Size() const
{
    return PULSIM_FIELD_DEF.Size;
}
bool TField::ReadOnly() const
{
    return PULSIM_FIELD_DEF.ReadOnly;
}
bool TField::Required() const
{
    return PULSIM_FIELD_DEF.Required;
}
bool TField::Calculated() const
{
    return PULSIM_FIELD_DEF.Kind == TFieldKind::Calculated;
}

QVariant TField::Value() const
{
    // When ActiveValues answers null, every field reads as null.
    const QVector<QVariant>* values = m_table->ActiveValues();
    return values ? values->at(m_index) : QVariant();
}

void TField::SetValue(const QVariant& value)
{
    QVector<QVariant>* values = m_table->WritableValues(*this);
    // Converted first: a value that cannot be stored leaves the field as it was.
    QVariant stored = m_table->Coerce(PULSIM_FIELD_DEF, value);
    (*values)[m_index] = std::move(stored);
}

bool TField::IsNull() const
{
    return !Value().isValid();
}

void TField::Clear()
{
    SetValue(QVariant());
}

QString TField::AsString() const
{
    // This is the value's plain text. DisplayText applies the field's DisplayFormat instead.
    return ValueText(DataType(), Value());
}

void TField::SetAsString(const QString& value)
{
    SetValue(QVariant(value));
}

double TField::AsFloat() const
{
    return ReadNumber(*this, ParseFloat, "is not a valid floating point value");
}

void TField::SetAsFloat(double value)
{
    SetValue(QVariant(value));
}

int TField::AsInteger() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return 0;
    double number = 0;
    switch (DataType()) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
    // Integer types are stored as int, so this cast loses nothing.
    case TFieldType::Smallint: return int(NumberOf(value));
    case TFieldType::Boolean: return value.toBool() ? 1 : 0;
    case TFieldType::String: {
        qint64 integer = 0;
        const QString text = value.toString();
        // The text is parsed as 64 bits and then checked against int, so "3000000000" fails
        // instead of wrapping.
        if (!ParseInteger(text, integer) || integer < std::numeric_limits<int>::min() ||
            integer > std::numeric_limits<int>::max())
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return int(integer);
    }
    // Example: 2.5 reads as 2 and 3.5 reads as 4.
    case TFieldType::Float: number = std::nearbyint(NumberOf(value)); break; // ties to even
    case TFieldType::Date:
    case TFieldType::Time:
    // Date and time values truncate toward zero: 1.75 reads as 1 and -1.75 reads as -1.
    case TFieldType::DateTime: number = std::trunc(NumberOf(value)); break;
    }
    // The negated test also catches NaN. The message quotes AsString, which is the field's own
    // text.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AsString()));
    return int(number);
}

void TField::SetAsInteger(int value)
{
    SetValue(QVariant(value));
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return false;
    switch (DataType()) {
    case TFieldType::Boolean: return value.toBool();
    case TFieldType::String: {
        const QString text = value.toString();
        // A text is true only when it starts with T, t, Y or y, so "yes" is true and "1" is false.
        return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
    }
    // Any other type is true when its number is nonzero.
    default: return NumberOf(value) != 0.0;
    }
}

void TField::SetAsBoolean(bool value)
{
    SetValue(QVariant(value));
}

TDateTime TField::AsDateTime() const
{
    // The parser is fixed to DateTime, so a String field may hold a date, a time or both.
    const auto parse = [](const QString& text, TDateTime& result) {
        return ParseDateTime(text, TFieldType::DateTime, result);
    };
    return ReadNumber(*this, parse, "is not a valid date and time");
}

void TField::SetAsDateTime(TDateTime value)
{
    // A String field gets the date-and-time text. Passing the number would make Coerce store
    // FloatToStr's form of it.
    if (DataType() == TFieldType::String)
        SetValue(QVariant(DateTimeToStr(value)));
    else
        SetValue(QVariant(value));
}

QString TField::DisplayText() const
{
    return m_table->FormatValue(*this, Value());
}

#undef PULSIM_FIELD_DEF

// ===========================================================================
// TTable: turning what callers assign into stored values, and back into text
// ===========================================================================

QVariant TTable::Coerce(const TFieldDef& def, const QVariant& value) const
{
    // A null value stays null for every field type.
    if (!value.isValid())
        return QVariant();
    const int typeId = value.typeId();
    // Only these types count as text. For any other type, invalid() quotes value.toString() in its
    // message.
    const bool isText = typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
    const QString text = isText ? value.toString() : QString();
    const auto invalid = [&]() -> QVariant {
        Fail(
            QStringLiteral("'%1' is not a valid value for field '%2'").arg(isText ? text : value.toString(), def.Name));
    };

    switch (def.DataType) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
    case TFieldType::Smallint: {
        qint64 number = 0;
        QString shown;
        if (isText) {
            // Blank text stores null instead of failing.
            if (text.trimmed().isEmpty())
                return QVariant();
            // Example: "1e20" is not an integer but is a whole float, so it clamps to the qint64
            // maximum and fails the range check below. "1.5" is refused as invalid.
            if (!ParseInteger(text, number)) {
                // Huge whole numbers are out of range rather than not numbers.
                double d = 0;
                if (!ParseFloat(text, d) || d != std::trunc(d))
                    return invalid();
                number = d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
            }
            shown = text.trimmed();
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                return invalid();
            const double rounded = std::nearbyint(d); // ties to even
            // 9.2e18 lies just inside the qint64 range, so the cast below cannot overflow. Larger
            // magnitudes clamp to the bounds so that the range check reports them. The message
            // shows the unrounded d.
            if (rounded >= 9.2e18 || rounded <= -9.2e18)
                number = rounded > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
            else
                number = qint64(rounded);
            shown = FloatToStr(d);
        } else if (typeId == QMetaType::Bool) {
            number = value.toBool() ? 1 : 0;
            shown = QString::number(number);
        } else if (typeId == QMetaType::ULongLong) {
            // An unsigned value above the qint64 maximum clamps to it and then fails the range
            // check.
            const qulonglong u = value.toULongLong();
            number =
                u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
            shown = QString::number(u);
        } else {
            bool ok = false;
            // Any other type, such as int or qint64, is converted through toLongLong, and a value
            // it cannot convert is refused.
            number = value.toLongLong(&ok);
            if (!ok)
                return invalid();
            shown = QString::number(number);
        }
        // Smallint takes -32768 to 32767, while AutoInc and Integer take the int range. Example:
        // 40000 in a Smallint field gives "40000 is not a valid value for field 'X'. The allowed
        // range is -32768 to 32767".
        const bool small = def.DataType == TFieldType::Smallint;
        const qint64 low = small ? -32768 : std::numeric_limits<int>::min();
        const qint64 high = small ? 32767 : std::numeric_limits<int>::max();
        if (number < low || number > high)
            Fail(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                     .arg(shown, def.Name)
                     .arg(low)
                     .arg(high));
        // Every integer type is stored as int, whatever type was assigned.
        return QVariant(int(number));
    }
    case TFieldType::Float: {
        double number = 0;
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            if (!ParseFloat(text, number))
                return invalid();
        } else if (typeId == QMetaType::Bool || typeId == QMetaType::QDate || typeId == QMetaType::QDateTime ||
                   typeId == QMetaType::QTime) {
            return invalid();
        } else {
            bool ok = false;
            number = value.toDouble(&ok);
            if (!ok)
                return invalid();
        }
        // A file cannot hold infinities or NaN: refusing them here keeps every
        // saved table readable.
        if (!std::isfinite(number))
            return invalid();
        return QVariant(number);
    }
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        double number = 0;
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            // The text is read according to the field's own type, so a Time field refuses a lone
            // date.
            if (!ParseDateTime(text, def.DataType, number))
                return invalid();
        } else if (typeId == QMetaType::QDate) {
            const QDate date = value.toDate();
            // An invalid QDate, QTime or QDateTime stores null, just as blank text does.
            if (!date.isValid())
                return QVariant();
            number = FromQDate(date);
        } else if (typeId == QMetaType::QTime) {
            const QTime time = value.toTime();
            if (!time.isValid())
                return QVariant();
            number = FromQTime(time);
        } else if (typeId == QMetaType::QDateTime) {
            const QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid())
                return QVariant();
            number = FromQDateTime(dateTime);
        } else if (typeId == QMetaType::Bool) {
            // A bool is refused for date and time fields, as it is for Float.
            return invalid();
        } else {
            bool ok = false;
            number = value.toDouble(&ok);
            if (!ok)
                return invalid();
        }
        if (!std::isfinite(number))
            return invalid();
        // A date keeps the whole days, a time the time of day.
        if (def.DataType == TFieldType::Date)
            number = DateOf(number);
        else if (def.DataType == TFieldType::Time)
            number = TimeOf(number);
        return QVariant(number + 0.0); // no negative zero from the split
    }
    case TFieldType::String: {
        QString result;
        // Doubles, bools and dates become the same texts that ValueText writes for fields of those
        // types.
        if (isText)
            result = text;
        else if (typeId == QMetaType::Double || typeId == QMetaType::Float)
            result = FloatToStr(value.toDouble());
        else if (typeId == QMetaType::Bool)
            result = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (typeId == QMetaType::QDate)
            result = DateToStr(FromQDate(value.toDate()));
        else if (typeId == QMetaType::QTime)
            result = TimeToStr(FromQTime(value.toTime()));
        else if (typeId == QMetaType::QDateTime)
            result = DateTimeToStr(FromQDateTime(value.toDateTime()));
        else
            result = value.toString();
        if (result.isEmpty())
            return QVariant(); // an empty string is no value
        // The text is cut to the field's Size, and a Size of 0 leaves it whole.
        return QVariant(CutToSize(result, def.Size));
    }
    case TFieldType::Boolean: {
        // A bool is stored as it is.
        if (typeId == QMetaType::Bool)
            return value;
        if (isText) {
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty())
                return QVariant();
            // Only "True" and "False", in any case, are accepted. AsBoolean's reading of "Y" or
            // "yes" does not apply here, and the text "1" is invalid.
            if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
            return invalid();
        }
        bool ok = false;
        // A number is true when it is nonzero, so QVariant(1) stores true.
        const double number = value.toDouble(&ok);
        if (!ok)
            return invalid();
        return QVariant(number != 0.0);
    }
    }
    // This is reached only for a DataType outside the listed enumerators.
    return invalid();
}

QString TTable::FormatValue(const TField& field, const QVariant& value) const
{
    if (!value.isValid())
        return QString();
    const TFieldType type = m_fieldDefs[size_t(field.Index())].DataType;
    // A display format applies only to date and numeric types; String and Boolean fields ignore
    // it.
    if (!field.DisplayFormat.isEmpty()) {
        if (IsDateType(type))
            return FormatDateTime(field.DisplayFormat, NumberOf(value));
        // Integer fields are formatted through FormatFloat too, as doubles.
        if (IsNumericType(type))
            return FormatFloat(field.DisplayFormat, NumberOf(value));
    }
    return ValueText(type, value);
}
