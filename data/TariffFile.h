#pragma once

#include "core/Format.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

class TDM;

// The tariff file, Tarifas.dat in the program folder: a whole tariff table as
// plain text in the Windows-1252 code page, one tariff a line, no header:
//
//   CODE5|State||Operator|||0,10295 CR LF
//
// The code is read from the first five characters of the line and the sixth
// is skipped whatever it is; the state runs to the first "||", the operator to
// the first "|||" after it, and the price is the first seven characters after
// that, in the regional decimal form (empty = no price). Fields are trimmed
// of blanks and control characters; anything after the price is ignored.
// Lines end in CR LF or a bare LF; a Ctrl+Z (character 26) ends the file.
//
// The update server offers files made by ExportTariffFile; ImportTariffFile
// reads the one the downloader left in the program folder.

// One tariff as the file carries it. `Tarifa` is a double, or null when the
// line has no price.
struct TTariffLine {
    QString CodigoTarifa;
    QString Estado;
    QString Operadora;
    QVariant Tarifa;
};

// A tariff table has a few hundred lines at most; a file larger than this is
// not a tariff file and is refused before it is read.
inline constexpr qint64 MaxTariffFileSize = 1024 * 1024;

// "<programFolder>/Tarifas.dat".
QString TariffFilePath(const QString& programFolder);

// The lines of a tariff file's bytes. A blank line is a tariff with no code,
// state, operator or price. Throws EConvertError naming the line (1-based) when
// a line lacks its separators or its price is not a number.
std::vector<TTariffLine> ParseTariffFile(const QByteArray& bytes, const TFormatSettings& settings = FormatSettings());

// The file's bytes for `lines`: CR LF after every line, prices in the general
// form with the regional decimal separator. A price whose general form is
// longer than the seven characters the reader takes is written without its
// zero before the separator or in the scientific form, with as many
// significant digits as fit, so the file reads back as written. A state
// or operator ending in "|" is followed by a blank, which the reader trims.
// Throws EConvertError naming the line for a tariff no line can carry: a code
// longer than five characters, a state holding "||", an operator holding
// "|||", or a line break or Ctrl+Z in any field. Codes shorter than five characters
// are padded with blanks, so that the file reads back as it was written.
QByteArray FormatTariffFile(const std::vector<TTariffLine>& lines, const TFormatSettings& settings = FormatSettings());

// Replaces every row of cdsTarifas with the tariffs of Tarifas.dat and re-reads
// the price of the selected tariff (TarifaSelecionada from the row whose code
// is EstadoSelecionado; unchanged when the new table has no such row or it has
// no price). True when the file was read and imported whole.
//
// The file is read and checked completely before anything changes: a missing,
// unreadable, oversized or empty file, a file without a single tariff that has
// a code and a price, or any line that cannot be read leaves cdsTarifas and
// Tarifas.cds as they were and answers false. The table is then replaced in one
// step and its file written once. Main thread only.
bool ImportTariffFile(TDM& dm, const QString& programFolder);

// Writes every row of cdsTarifas, in the table's order, to Tarifas.dat. The new
// file replaces the old one only when it is complete; an error (EInOutError)
// leaves the old file and passes to the caller, and so does a tariff the file
// cannot carry (EConvertError, see FormatTariffFile). The table ends on its
// first row.
void ExportTariffFile(TDM& dm, const QString& programFolder);
