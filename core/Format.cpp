/*
 * Turns numbers and date-times into text by picture strings, and reads dates and numbers back. A
 * number goes through a decimal digit string: ShortestDecimal takes the shortest form that reads
 * back as the same double, RoundDecimal cuts it to a number of decimals, SplitDecimal separates
 * integer from fraction digits, and ApplyPicture or FloatToStr add zeros, separators and the sign.
 * AppendDateTime walks a date format letter by letter, recursing into the settings' own formats
 * for a few letters. The Try parsers answer false on anything that does not match; the StrTo forms
 * throw EConvertError instead.
 */
#include "core/Format.h"

#include "core/Errors.h"
#include "core/UserDialogs.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Starts with the Brazilian names and settings; the system locale applies only after
// FromSystemLocale's result is passed to SetFormatSettings.
TFormatSettings g_settings = TFormatSettings::Brazilian();

// A finite, non-negative number as decimal digits: value = 0.Digits × 10^Exponent.
// Digits has no leading zeros; an empty Digits is zero.
struct Decimal {
    std::string Digits;
    int Exponent = 0;
};

// The shortest decimal form that reads back as the same double: what the
// number was written as, which is what rounding must work on (0.125 typed by a
// user is 0.125, not 0.12499999999999999).
Decimal ShortestDecimal(double value)
{
    Decimal d;
    // Zero keeps an empty Digits, which every caller reads as zero.
    if (value == 0)
        return d;
    char buf[64];
    // Without a precision to_chars writes the shortest form that round-trips, e.g. 0.125 as
    // "1.25e-01".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    const std::string mantissa = text.substr(0, ePos);
    const int exp10 = std::atoi(text.c_str() + ePos + 1);
    // Skipping the point leaves the significant digits: "1.25" gives "125".
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            d.Digits.push_back(c);
    // 100 comes out as "1e+02", so this only drops zeros of a mantissa such as "1.50".
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    // The scientific form is d.ddd × 10^e, the struct's form 0.dddd × 10^Exponent, hence the one
    // more: 1.25e-01 becomes 0.125 × 10^0.
    d.Exponent = exp10 + 1;
    return d;
}

// Keeps `decimals` digits after the decimal point, rounding half away from zero.
void RoundDecimal(Decimal& d, int decimals)
{
    // keep counts the digits that stay: 0.125 (Digits "125", Exponent 0) with 2 decimals keeps 2
    // and looks at the '5', giving "13", that is 0.13.
    const int keep = d.Exponent + decimals;
    if (keep >= int(d.Digits.size()))
        return;
    // The value is below a tenth of the last kept place, so it rounds to zero: 0.0004 (Exponent
    // -3) with 2 decimals gives keep -1. With keep 0 the first digit still decides: 0.005 rounds
    // up to 0.01.
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    // Only the first dropped digit decides; the magnitude is never negative, so rounding up is
    // away from zero.
    const bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        int i = keep - 1;
        // The carry runs over nines: 0.995 to 2 decimals keeps "99", carries to "00", then
        // prefixes '1' with Exponent 1, and after the zeros are stripped this is 1.
        while (i >= 0 && d.Digits[i] == '9') {
            d.Digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.Digits[i];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    // Zero always ends as empty Digits with Exponent 0, as ShortestDecimal gives it.
    if (d.Digits.empty())
        d.Exponent = 0;
}

// Splits a decimal into its integer digits (no leading zeros, "" for zero)
// and its fraction digits (exactly as many as there are).
void SplitDecimal(const Decimal& d, std::string& intPart, std::string& fracPart)
{
    intPart.clear();
    fracPart.clear();
    if (d.Digits.empty())
        return;
    if (d.Exponent <= 0) {
        // Zeros fill the places between the point and the digits: "125" with Exponent -1 gives
        // fraction "0125", that is 0.0125.
        fracPart = std::string(size_t(-d.Exponent), '0') + d.Digits;
    } else if (d.Exponent >= int(d.Digits.size())) {
        // The digits end before the point and zeros fill up to it: "1" with Exponent 3 gives
        // "100".
        intPart = d.Digits + std::string(size_t(d.Exponent - int(d.Digits.size())), '0');
    } else {
        // The point falls inside the digits: "125" with Exponent 1 gives "1" and "25".
        intPart = d.Digits.substr(0, size_t(d.Exponent));
        fracPart = d.Digits.substr(size_t(d.Exponent));
    }
}

QString GroupThousands(const std::string& digits, QChar separator)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three: "1234567" becomes 1,234,567 with ',' as separator; empty digits give an empty
        // string.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += QLatin1Char(digits[size_t(i)]);
    }
    return out;
}

QString SpecialValue(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    // Only reached for non-finite values: NaN has no sign, infinity keeps its own.
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// One section of a number picture, taken apart.
struct NumberPicture {
    QString Prefix;        // literal text before the digits
    QString Suffix;        // literal text after the digits
    int MinInteger = 0;    // '0' placeholders before the decimal point
    int MinDecimals = 0;   // '0' placeholders after it
    int MaxDecimals = 0;   // '0' and '#' placeholders after it
    bool Grouping = false; // a ',' among the placeholders
    // Set by the first digit placeholder or by the decimal point; literal text before it is
    // Prefix, everything after it is Suffix.
    bool HasDigits = false;
};

QStringList SplitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    // Quotes stay in the section text for ParsePicture to strip, and a ';' between quotes does not
    // split; an unclosed quote runs to the end of the format.
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

NumberPicture ParsePicture(const QString& section)
{
    NumberPicture p;
    bool inDecimals = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (p.HasDigits ? p.Suffix : p.Prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            p.HasDigits = true;
            const bool zero = c == QLatin1Char('0');
            if (inDecimals) {
                ++p.MaxDecimals;
                if (zero)
                    p.MinDecimals = p.MaxDecimals;
            } else if (zero) {
                ++p.MinInteger;
            }
        } else if (c == QLatin1Char('.')) {
            p.HasDigits = true;
            inDecimals = true;
        } else if (c == QLatin1Char(',')) {
            // Where the ',' stands does not matter; it only turns grouping on.
            p.Grouping = true;
        } else {
            (p.HasDigits ? p.Suffix : p.Prefix) += c;
        }
    }
    return p;
}

// Formats the absolute value of `value` with one picture; `negative` adds the sign.
QString ApplyPicture(const NumberPicture& p, double magnitude, bool negative, const TFormatSettings& fs)
{
    // A section without placeholders prints its literal text and nothing of the value.
    if (!p.HasDigits)
        return p.Prefix + p.Suffix;
    Decimal d = ShortestDecimal(magnitude);
    // Rounding happens at MaxDecimals and zeros are padded up to MinDecimals afterwards: 1.5 with
    // "0.00" gives 1, separator, 50.
    RoundDecimal(d, p.MaxDecimals);
    std::string intPart, fracPart;
    SplitDecimal(d, intPart, fracPart);
    if (int(fracPart.size()) < p.MinDecimals)
        fracPart.append(size_t(p.MinDecimals - int(fracPart.size())), '0');
    // Without a '0' before the point a value below one has no integer digits: 0.5 with "#.##"
    // prints the decimal separator followed by 5.
    if (int(intPart.size()) < p.MinInteger)
        intPart.insert(0, size_t(p.MinInteger - int(intPart.size())), '0');

    QString number = p.Grouping ? GroupThousands(intPart, fs.ThousandSeparator) : QString::fromLatin1(intPart);
    if (!fracPart.empty())
        number += fs.DecimalSeparator + QString::fromLatin1(fracPart);
    // A value that rounds to zero loses its sign: -0.001 with "0.00" prints 0.00, not -0.00.
    const bool isZero = d.Digits.empty();
    return (negative && !isZero ? QStringLiteral("-") : QString()) + p.Prefix + number + p.Suffix;
}

QString TwoDigits(int n)
{
    // Numbers of three or more digits print in full.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void AppendDateTime(QString& out, const QString& format, TDateTime value, const TFormatSettings& fs, int depth);

} // namespace

TFormatSettings TFormatSettings::Brazilian()
{
    // Only the names are set; separators and formats keep TFormatSettings' defaults.
    TFormatSettings s;
    s.LongMonthNames = {QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
                        QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
                        QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
                        QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
    s.ShortMonthNames = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("abr"),
                         QStringLiteral("mai"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
                         QStringLiteral("set"), QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
    s.LongDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                      QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"),  QStringLiteral("sexta-feira"),
                      QStringLiteral("sábado")};
    s.ShortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"), QStringLiteral("qua"),
                       QStringLiteral("qui"), QStringLiteral("sex"), QStringLiteral("sáb")};
    return s;
}

TFormatSettings TFormatSettings::FromSystemLocale()
{
    // The names stay Portuguese whatever the locale; only the two separators are taken from it.
    TFormatSettings s = Brazilian();
    const QLocale locale = QLocale::system();
    // The C locale keeps every Brazilian setting.
    if (locale.language() == QLocale::C)
        return s;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // A separator longer than one character keeps the default, and a group separator equal to the
    // decimal one is refused so that numbers stay readable.
    if (decimal.size() == 1)
        s.DecimalSeparator = decimal.front();
    if (group.size() == 1 && group.front() != s.DecimalSeparator)
        s.ThousandSeparator = group.front();
    return s;
}

const TFormatSettings& FormatSettings()
{
    return g_settings;
}

void SetFormatSettings(const TFormatSettings& settings)
{
    g_settings = settings;
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return SpecialValue(value);
    if (format.isEmpty())
        return FloatToStr(value, fs);
    // From 1e18 on the picture is ignored and the general form used.
    if (std::fabs(value) >= 1e18)
        return FloatToStr(value, fs);

    const QStringList sections = SplitSections(format);
    // Negative zero is treated as zero, so it never chooses the negative section.
    const bool negative = std::signbit(value) && value != 0;
    const double magnitude = std::fabs(value);

    // The zero section applies to a value that shows as zero in the first one.
    const NumberPicture first = ParsePicture(sections.value(0));
    Decimal probe = ShortestDecimal(magnitude);
    RoundDecimal(probe, first.MaxDecimals);
    const bool showsZero = probe.Digits.empty();

    if (showsZero && sections.size() >= 3 && !sections.at(2).isEmpty())
        return ApplyPicture(ParsePicture(sections.at(2)), 0, false, fs);
    // The negative section gets the magnitude without a sign, so its own literals, such as
    // parentheses, show the sign. An empty second section leaves the first one with a '-'.
    if (negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return ApplyPicture(ParsePicture(sections.at(1)), magnitude, false, fs);
    return ApplyPicture(first, magnitude, negative, fs);
}

QString FloatToStr(double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return SpecialValue(value);
    if (value == 0)
        return QStringLiteral("0");

    // Fifteen significant digits, correctly rounded.
    char buf[64];
    // Precision 14 in scientific form is one digit before the point and 14 after, so 15
    // significant digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos))
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    // At least one digit stays, so a value like 1e20 keeps its "1".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exp10 = std::atoi(text.c_str() + ePos + 1);

    QString out = value < 0 ? QStringLiteral("-") : QString();
    // From 1e15 up and below 1e-5 the exponent form is used: 1e20 prints "1E20", 1.5e-6 prints 1,
    // separator, "5E-6"; 123456789012345 (exponent 14) prints in full.
    if (exp10 >= 15 || exp10 < -5) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1)
            out += fs.DecimalSeparator + QString::fromLatin1(digits.substr(1));
        out += QLatin1Char('E') + QString::number(exp10);
        return out;
    }
    // The same one more as in ShortestDecimal: 0.00012 (exponent -4) gives Exponent -3 and
    // fraction "00012".
    Decimal d{digits, exp10 + 1};
    std::string intPart, fracPart;
    SplitDecimal(d, intPart, fracPart);
    // A value below one has no integer digits and gets a leading "0".
    out += intPart.empty() ? QStringLiteral("0") : QString::fromLatin1(intPart);
    if (!fracPart.empty())
        out += fs.DecimalSeparator + QString::fromLatin1(fracPart);
    return out;
}

namespace {

void AppendDateTime(QString& out, const QString& format, TDateTime value, const TFormatSettings& fs, int depth)
{
    // Depth 0 to 2 runs, so a format that names itself, such as a ShortDateFormat holding 'c',
    // stops after two nested expansions instead of recursing without end.
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    // An 'm' run right after an 'h' run means minutes. Only a letter token resets the flag;
    // separators, quoted text, 'z' and 'c' do not, so "hh:mm" prints minutes.
    bool afterHour = false;
    const int n = int(format.size());
    int i = 0;
    auto runOf = [&](QChar letter) {
        int count = 0;
        // Runs are counted case-insensitively, so "Dd" is the same run as "dd".
        while (i + count < n && format.at(i + count).toLower() == letter)
            ++count;
        return count;
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes; a quote with no closing one copies the
            // rest of the format.
            const int close = format.indexOf(c, i + 1);
            const int end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (lower == QLatin1Char('d')) {
            const int count = runOf(lower);
            switch (count) {
            case 1: out += QString::number(day); break;
            case 2: out += TwoDigits(day); break;
            // DayOfWeek counts from 1 and the name lists start with Sunday; value() gives an empty
            // name for an index outside the list.
            case 3: out += fs.ShortDayNames.value(DayOfWeek(value) - 1); break;
            case 4: out += fs.LongDayNames.value(DayOfWeek(value) - 1); break;
            // Five 'd' expand the short date format, six or more the long one.
            case 5: AppendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1); break;
            default: AppendDateTime(out, fs.LongDateFormat, value, fs, depth + 1); break;
            }
            i += count;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('m')) {
            const int count = runOf(lower);
            // Three or more 'm' after an hour still give the month name.
            if (afterHour && count <= 2) {
                out += count == 1 ? QString::number(minute) : TwoDigits(minute);
            } else {
                switch (count) {
                case 1: out += QString::number(month); break;
                case 2: out += TwoDigits(month); break;
                case 3: out += fs.ShortMonthNames.value(month - 1); break;
                default: out += fs.LongMonthNames.value(month - 1); break;
                }
            }
            i += count;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('y')) {
            const int count = runOf(lower);
            // One or two 'y' give the last two year digits; three or more give four digits,
            // zero-padded.
            out += count <= 2 ? TwoDigits(year % 100) : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
            i += count;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('h')) {
            const int count = runOf(lower);
            out += count == 1 ? QString::number(hour) : TwoDigits(hour);
            i += count;
            afterHour = true;
            continue;
        }
        if (lower == QLatin1Char('n')) {
            // 'n' always means minutes, wherever it stands.
            const int count = runOf(lower);
            out += count == 1 ? QString::number(minute) : TwoDigits(minute);
            i += count;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('s')) {
            const int count = runOf(lower);
            out += count == 1 ? QString::number(second) : TwoDigits(second);
            i += count;
            afterHour = false;
            continue;
        }
        if (lower == QLatin1Char('z')) {
            const int count = runOf(lower);
            // One 'z' prints milliseconds unpadded, more print three digits.
            out += count == 1 ? QString::number(msec) : QStringLiteral("%1").arg(msec, 3, 10, QLatin1Char('0'));
            i += count;
            continue;
        }
        if (lower == QLatin1Char('c')) {
            AppendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1);
            // Midnight prints only the date. Each 'c' is handled alone, so "cc" prints the whole
            // thing twice.
            if (TimeOf(value) != 0) {
                out += QLatin1Char(' ');
                AppendDateTime(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            ++i;
            continue;
        }
        // Any other character, letters included, is copied as it is.
        out += c;
        ++i;
    }
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs)
{
    QString out;
    AppendDateTime(out, format, value, fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString& text, TDateTime& result, const TFormatSettings& fs)
{
    // The date separator must split the text into exactly three parts.
    const QStringList parts = text.trimmed().split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    // The order of day, month and year follows the short date format.
    QString order;
    // The order is the first appearance of each of d, m and y: "dd/mm/yyyy" gives "dmy". A format
    // missing one of them falls back to "dmy".
    for (QChar c : fs.ShortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    int values[3] = {0, 0, 0};
    int yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        const QString part = parts.at(k).trimmed();
        bool ok = false;
        // Each part is one to four digits and nothing else: signs and spaces inside a part fail,
        // spaces around it are trimmed.
        if (part.isEmpty() || part.size() > 4)
            return false;
        for (QChar c : part)
            if (!c.isDigit())
                return false;
        values[k] = part.toInt(&ok);
        if (!ok)
            return false;
        if (order.at(k) == QLatin1Char('y'))
            yearDigits = int(part.size());
    }
    int day = values[order.indexOf(QLatin1Char('d'))];
    int month = values[order.indexOf(QLatin1Char('m'))];
    int year = values[order.indexOf(QLatin1Char('y'))];
    // A one- or two-digit year pivots at 50: 49 becomes 2049, 50 becomes 1950. Three or four
    // digits are taken as they stand, so "024" is year 24.
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    // TryEncodeDate rejects days the calendar lacks, such as 31 February.
    return TryEncodeDate(year, month, day, result);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs)
{
    TDateTime result = 0;
    if (!TryStrToDate(text, result, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return result;
}

bool TryStrToFloat(const QString& text, double& result, const TFormatSettings& fs)
{
    const QString trimmed = text.trimmed();
    std::string ascii;
    ascii.reserve(size_t(trimmed.size()));
    for (const QChar c : trimmed) {
        // No thousands separator is accepted, and a '.' is refused when the decimal separator is
        // another character.
        if (c == fs.DecimalSeparator)
            ascii += '.';
        else if (c.unicode() < 0x80 && (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') ||
                                        c == QLatin1Char('e') || c == QLatin1Char('E')))
            ascii += char(c.unicode());
        else
            return false;
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // from_chars takes no plus sign of its own.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double value = 0;
    // The whole text must be consumed, exponents such as "1e3" are accepted, and a value out of
    // range makes ec non-zero and fails.
    const auto [next, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || next != end || !std::isfinite(value))
        return false;
    result = value;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs)
{
    double result = 0;
    if (!TryStrToFloat(text, result, fs))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
    return result;
}

QString FormatDuration(double days)
{
    // Exactly zero prints without the added minute that every other length gets.
    if (days == 0)
        return QStringLiteral("0 h. e 0 min.");
    // Far beyond any connection (and beyond what whole milliseconds can count).
    if (!std::isfinite(days) || std::fabs(days) > 1e9) {
        // More than 1e9 days, or a non-finite value, tells the user and gives an empty text.
        NotifyUser(QStringLiteral("Ocorreu um erro ao converter a duração da conexão para uma String. "
                                  "Se o problema persistir, contate o suporte."));
        return QString();
    }
    // Whole milliseconds first, so that an exact minute is never read as
    // 59.999... seconds; then one minute more, as users count started minutes.
    // A negative length (the clock went back) keeps its sign in front.
    const qint64 total = std::llround(days * 86400000.0) + 60000;
    // 0.5 days is 43,200,000 ms, plus the minute 43,260,000: "12 h. e 1 min."; exactly 59 minutes
    // plus one gives "1 h. e 0 min.". The minute is added before the sign is taken, so -0.01 days
    // (-864,000 ms) gives -804,000 and prints "-0 h. e 13 min.".
    const qint64 magnitude = total < 0 ? -total : total;
    return (total < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 3600000) +
           QStringLiteral(" h. e ") + QString::number(magnitude / 60000 % 60) + QStringLiteral(" min.");
}
