#pragma once

#include "data/Table.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <string>
#include <vector>

// The file of one table: self-describing UTF-8 JSON.
//
//   {"format":"Pulsim.Table","version":1,"table":"<Name>",
//    "fields":[{"name":"Codigo","type":"AutoInc","size":0,"readOnly":true,"required":false},...],
//    "indexes":[{"name":"...","field":"...","descending":true},...],
//    "autoIncrement":<next value>,
//    "rows":[[v1,v2,...],...]}
//
// The table's data fields are stored in its order; a row holds one value per
// stored field, null for an empty value. Numbers and date-times are written in
// the shortest form that reads back to the same double. Fields the file holds
// but the table does not define (a file written by a newer version, or edited
// by hand) are kept: their definitions and values are written back as read,
// each after the table field it followed.
namespace TableFile {

// The format's marker and version, the file's first two members.
inline constexpr char FormatMarker[] = "Pulsim.Table";
inline constexpr int FormatVersion = 1;

// A field of the file that the table does not define.
struct TKeptField {
    QByteArray Definition; // its definition object, as the file wrote it
    int After = -1;        // index of the table field it follows in the file; -1 when none does
};

// The values of a record's kept fields, as the file wrote them (JSON text);
// an empty entry, or none at all, is null.
using TKeptValues = QVector<QByteArray>;

// What a table hands to the writer: its stored fields (the data fields, in
// order, each with the index of its value in a record), the kept fields, the
// stored indexes and the next auto-increment value.
struct TWriteHeader {
    QString Table;
    std::vector<const TFieldDef*> Fields;
    std::vector<int> ValueIndexes; // Fields[i]'s value is record[ValueIndexes[i]]
    const std::vector<TKeptField>* Kept = nullptr;
    std::vector<const TIndexDef*> Indexes;
    qint64 AutoIncrement = 1;
};

// One record for the writer: its values and the values of its kept fields.
struct TWriteRow {
    const QVector<QVariant>* Values = nullptr;
    const TKeptValues* Kept = nullptr;
};

// The whole file's text, the records in natural order.
std::string Encode(const TWriteHeader& header, const std::vector<TWriteRow>& rows);

// What a file holds, shaped for the table that reads it.
struct TDecoded {
    qint64 AutoIncrement = 1;
    std::vector<QVector<QVariant>> Rows; // one value per table field (calculated ones null)
    std::vector<TKeptField> Kept;
    std::vector<TKeptValues> KeptValues; // one per row; empty when nothing is kept
};

// Reads a file's text for a table with the given fields. Each data field of the
// table must be in the file with the same type; the file's other fields are
// kept. Strings longer than the table's size are cut. Throws EDatabaseError:
//   "<table>: Missing data provider or data packet." for anything that is not a
//     complete, well-formed table file;
//   "<table>: Field 'X' not found" for a data field the file lacks;
//   "<table>: Type mismatch for field 'X', expecting: A actual: B".
TDecoded Decode(const QByteArray& bytes, const QString& table, const std::vector<TFieldDef>& fields);

} // namespace TableFile
