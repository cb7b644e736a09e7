#include "data/TariffFile.h"

#include "core/Errors.h"
#include "core/SafeFile.h"
#include "core/Text.h"
#include "data/ReplaceRows.h"
#include "data/uDM.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr char EndOfFile = 26; // Ctrl+Z
constexpr qsizetype CodeWidth = 5;
constexpr qsizetype PriceWidth = 7;

[[noreturn]] void BadLine(int number, const QString& why)
{
    throw EConvertError(QStringLiteral("Linha %1 do arquivo de tarifas: %2").arg(number).arg(why));
}

TTariffLine ParseLine(const QString& line, int number, const TFormatSettings& settings)
{
    TTariffLine tariff;
    if (TrimBlanks(line).isEmpty())
        return tariff;

    tariff.CodigoTarifa = TrimBlanks(line.left(CodeWidth));
    QString rest = line.mid(CodeWidth + 1); // the separator after the code is skipped unread

    const qsizetype afterState = rest.indexOf(QLatin1String("||"));
    if (afterState < 0)
        BadLine(number, QStringLiteral("falta o separador \"||\" depois do estado"));
    tariff.Estado = TrimBlanks(rest.left(afterState));
    rest = rest.mid(afterState + 2);

    const qsizetype afterOperator = rest.indexOf(QLatin1String("|||"));
    if (afterOperator < 0)
        BadLine(number, QStringLiteral("falta o separador \"|||\" depois da operadora"));
    tariff.Operadora = TrimBlanks(rest.left(afterOperator));
    rest = rest.mid(afterOperator + 3);

    const QString price = TrimBlanks(rest.left(PriceWidth));
    if (!price.isEmpty()) {
        double value = 0;
        if (!TryStrToFloat(price, value, settings))
            BadLine(number, QStringLiteral("o preço '%1' não é um número").arg(price));
        tariff.Tarifa = value;
    }
    return tariff;
}

// The general form without the zero before the decimal separator
// ("0,5" -> ",5", "-0,5" -> "-,5"), which the reader takes the same.
QString WithoutLeadingZero(QString text, const TFormatSettings& settings)
{
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() > sign + 1 && text.at(sign) == QLatin1Char('0') && text.at(sign + 1) == settings.DecimalSeparator)
        text.remove(sign, 1);
    return text;
}

// `value` with `digits` significant digits in the shorter of the two
// scientific forms the reader takes: "1,121E12" or "1121E9" (the mantissa a
// whole number). No "+", no leading zeros in the exponent, no trailing zeros
// in the mantissa.
QString ScientificText(double value, int digits, const TFormatSettings& settings)
{
    const QString text = QString::number(value, 'E', digits - 1);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    QString mantissa = text.left(e);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    const int exponent = text.mid(e + 1).toInt();
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0)
        return mantissa + QLatin1Char('E') + QString::number(exponent);
    const QString withSeparator = QString(mantissa).replace(QLatin1Char('.'), settings.DecimalSeparator) +
                                  QLatin1Char('E') + QString::number(exponent);
    const qsizetype decimals = mantissa.size() - point - 1;
    const QString whole = QString(mantissa).remove(point, 1) + QLatin1Char('E') + QString::number(exponent - decimals);
    return whole.size() < withSeparator.size() ? whole : withSeparator;
}

// A price as the file can carry it: the reader takes only its first
// PriceWidth characters, so a longer general form would be read back cut off
// (0,009876 as 0,00987, 121000000 as 1210000). The most significant digits
// that fit are kept: in the general form, without the zero before the
// separator where that makes it fit, or else in the scientific form, so that
// the file holds exactly the price it will be read as.
QString PriceText(double value, const TFormatSettings& settings)
{
    QString text = FloatToStr(value, settings);
    if (text.size() <= PriceWidth || !std::isfinite(value))
        return text;
    for (int digits = 15; digits >= 1; --digits) {
        text = WithoutLeadingZero(FloatToStr(QString::number(value, 'g', digits).toDouble(), settings), settings);
        if (text.size() <= PriceWidth)
            return text;
        text = ScientificText(value, digits, settings);
        if (text.size() <= PriceWidth)
            return text;
    }
    return text;
}

// A field as the file can carry it before `separator`: one that ends in "|"
// gets a blank before the separator (the reader trims it), so that the
// separator is still found where it is. Refuses (EConvertError naming the
// line) what no line can carry.
void CheckOneLine(const QString& value, int number, const char* what)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char(EndOfFile)))
        BadLine(number, QStringLiteral("%1 tem uma quebra de linha").arg(QLatin1String(what)));
}

QString FieldText(const QString& value, const QString& separator, int number, const char* what)
{
    CheckOneLine(value, number, what);
    if (value.contains(separator))
        BadLine(number, QStringLiteral("%1 contém o separador \"%2\"").arg(QLatin1String(what), separator));
    return value.endsWith(QLatin1Char('|')) ? value + QLatin1Char(' ') : value;
}

bool HasCodeAndPrice(const TTariffLine& tariff)
{
    return !tariff.CodigoTarifa.isEmpty() && tariff.Tarifa.isValid();
}

// The file's bytes, or nothing when it cannot be read whole or is too large
// to be a tariff file.
bool ReadTariffFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTariffFileSize)
        return false;
    // Read one byte past the limit: a file that grows meanwhile is refused too.
    bytes = file.read(MaxTariffFileSize + 1);
    return file.error() == QFileDevice::NoError && bytes.size() <= MaxTariffFileSize;
}

// TarifaSelecionada follows the price of the selected tariff in the new table.
void RereadSelectedTariff(TDM& dm)
{
    if (!dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), dm.Setting(dm.cdsConfigEstadoSelecionado).AsString()))
        return;
    // A row without a price would make every later connection cost nothing.
    if (dm.cdsTarifasTarifa->IsNull())
        return;
    const double price = dm.cdsTarifasTarifa->AsFloat();
    dm.ChangeSettings([&dm, price] { dm.cdsConfigTarifaSelecionada->SetAsFloat(price); });
}

} // namespace

QString TariffFilePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Tarifas.dat"));
}

std::vector<TTariffLine> ParseTariffFile(const QByteArray& bytes, const TFormatSettings& settings)
{
    const qsizetype end = bytes.indexOf(EndOfFile);
    QStringList lines = FromCp1252(end < 0 ? bytes : bytes.first(end)).split(QLatin1Char('\n'));
    // The line end after the last line starts no line of its own.
    if (lines.back().isEmpty())
        lines.removeLast();

    std::vector<TTariffLine> tariffs;
    tariffs.reserve(size_t(lines.size()));
    int number = 0;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        tariffs.push_back(ParseLine(line, ++number, settings));
    }
    return tariffs;
}

QByteArray FormatTariffFile(const std::vector<TTariffLine>& lines, const TFormatSettings& settings)
{
    QString text;
    int number = 0;
    for (const TTariffLine& tariff : lines) {
        ++number;
        if (tariff.CodigoTarifa.size() > CodeWidth)
            BadLine(number,
                    QStringLiteral("o código '%1' tem mais de %2 caracteres").arg(tariff.CodigoTarifa).arg(CodeWidth));
        CheckOneLine(tariff.CodigoTarifa, number, "o código");
        const QString state = FieldText(tariff.Estado, QStringLiteral("||"), number, "o estado");
        const QString operadora = FieldText(tariff.Operadora, QStringLiteral("|||"), number, "a operadora");
        const QString price = tariff.Tarifa.isValid() ? PriceText(tariff.Tarifa.toDouble(), settings) : QString();
        text += tariff.CodigoTarifa.leftJustified(CodeWidth) + QLatin1Char('|') + state + QLatin1String("||") +
                operadora + QLatin1String("|||") + price + QLatin1String("\r\n");
    }
    return ToCp1252(text);
}

bool ImportTariffFile(TDM& dm, const QString& programFolder)
{
    try {
        QByteArray bytes;
        if (!ReadTariffFile(TariffFilePath(programFolder), bytes))
            return false;
        const std::vector<TTariffLine> tariffs = ParseTariffFile(bytes);
        // An empty tariff table would make every later connection cost nothing.
        if (std::none_of(tariffs.begin(), tariffs.end(), HasCodeAndPrice))
            return false;

        std::vector<QVector<QVariant>> rows;
        rows.reserve(tariffs.size());
        // In the table's field order; an empty text is stored as no value.
        for (const TTariffLine& tariff : tariffs)
            rows.push_back({tariff.CodigoTarifa, tariff.Estado, tariff.Operadora, tariff.Tarifa});
        dm.cdsTarifas->Open();
        ReplaceRows(*dm.cdsTarifas, rows);
        RereadSelectedTariff(dm);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ExportTariffFile(TDM& dm, const QString& programFolder)
{
    TTable* tarifas = dm.cdsTarifas;
    std::vector<TTariffLine> lines;
    {
        const TControlsDisabled frozen(*tarifas);
        for (tarifas->First(); !tarifas->Eof(); tarifas->Next())
            lines.push_back({dm.cdsTarifasCodigoTarifa->AsString(), dm.cdsTarifasEstado->AsString(),
                             dm.cdsTarifasOperadora->AsString(), dm.cdsTarifasTarifa->Value()});
        tarifas->First();
    }

    const QString path = TariffFilePath(programFolder);
    const QString reason = SafeFile::Write(path, FormatTariffFile(lines));
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\" (%2)")
                              .arg(QDir::toNativeSeparators(path), reason));
}
