// The table engine in memory: values and their conversions, protection of
// fields, posting with required fields and the post-error event, the cursor,
// order, filter, bookmarks, deletion and the view signals.

#include "core/DateTime.h"
#include "core/Errors.h"
#include "data/Table.h"
#include "tests/support/TableChecks.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>

Q_DECLARE_METATYPE(TFieldType)
Q_DECLARE_METATYPE(TDataAction)

namespace {

// Table name used by the tests; every error message checked here starts with it.
const QString Name = QStringLiteral("cdsTeste");

// Builds a stored field definition; arguments are name, type, size, read-only flag and required
// flag.
TFieldDef Data(const QString& name, TFieldType type, int size = 0, bool readOnly = false, bool required = false)
{
    return TFieldDef{name, type, size, readOnly, required, TFieldKind::Data};
}

// Calculated fields are built as neither read-only nor required; their value comes from
// OnCalcFields.
TFieldDef Calculated(const QString& name, TFieldType type, int size = 0)
{
    return TFieldDef{name, type, size, false, false, TFieldKind::Calculated};
}

// Codigo (auto-increment), Nome String(20), Valor Float, Quando DateTime.
std::unique_ptr<TTable> MakeTable()
{
    // Fields are added but the dataset is not created, so callers can add indexes before
    // CreateDataSet.
    auto table = std::make_unique<TTable>(Name);
    // Codigo is read-only and auto-incremented, numbered from 1 on the first post.
    table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    table->AddField(Data(QStringLiteral("Nome"), TFieldType::String, 20));
    table->AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    table->AddField(Data(QStringLiteral("Quando"), TFieldType::DateTime));
    return table;
}

// Appends and posts one record; a Quando left out is stored as null.
void Add(TTable& table, const QVariant& nome, const QVariant& valor, const QVariant& quando = QVariant())
{
    table.Append();
    table.FieldByName(QStringLiteral("Nome"))->SetValue(nome);
    table.FieldByName(QStringLiteral("Valor"))->SetValue(valor);
    table.FieldByName(QStringLiteral("Quando"))->SetValue(quando);
    table.Post();
}

// Records 1..count with Nome "r<n>" and Valor n.
std::unique_ptr<TTable> Numbered(int count)
{
    auto table = MakeTable();
    table->CreateDataSet();
    for (int i = 1; i <= count; ++i)
        Add(*table, QStringLiteral("r%1").arg(i), double(i));
    return table;
}

// The Codigo of every visible record, in the view's order.
QList<int> Codes(const TTable& table)
{
    QList<int> codes;
    // Rows are read until ValueAt gives an invalid variant past the last visible row; column 0 is
    // Codigo.
    for (int row = 0; table.ValueAt(row, 0).isValid(); ++row)
        codes.append(table.ValueAt(row, 0).toInt());
    return codes;
}

int Current(TTable& table)
{
    // A null Codigo reads as 0, which is what a test sees when no record is current.
    return table.FieldByName(QStringLiteral("Codigo"))->AsInteger();
}

} // namespace

class TstTable final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void assignConverts_data();
    void assignConverts();
    void assignRejects_data();
    void assignRejects();
    void nullReads();
    void asString_data();
    void asString();
    void displayText_data();
    void displayText();
    void writeProtection_data();
    void writeProtection();
    void closedTable_data();
    void closedTable();
    void unknownNames();
    void calculatedFields();
    void postError_data();
    void postError();
    void editOfEmptyTableAppends();
    void editAndAppendWhileEditing();
    void autoIncrement();
    void indexOrder_data();
    void indexOrder();
    void tiesKeepNaturalOrder_data();
    void tiesKeepNaturalOrder();
    void postRepositionsRecord();
    void filter();
    void filterCursorRule();
    void bookmarks();
    void hiddenBookmarkedRecordIsEdited();
    void cursorWalk();
    void emptyTable();
    void locate_data();
    void locate();
    void cursorMovePostsPendingEdit_data();
    void cursorMovePostsPendingEdit();
    void deleteMovesCursor_data();
    void deleteMovesCursor();
    void deleteRules();
    void callbackErrors();
    void callbacksCannotRestructure_data();
    void callbacksCannotRestructure();
    void viewSignals();
    void disableControls();
};

// Rows give the field type and size, the value assigned, and the variant expected to be stored.
void TstTable::assignConverts_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");

    // An invalid QVariant stands for null in the expected values.
    const QVariant null;
    QTest::addRow("integer from text") << TFieldType::Integer << 0 << QVariant(QStringLiteral("12")) << QVariant(12);
    // Text is trimmed before it is read, so " -7 " stores -7.
    QTest::addRow("integer from padded text")
        << TFieldType::Integer << 0 << QVariant(QStringLiteral(" -7 ")) << QVariant(-7);
    // Halves round to even: 2.5 goes down to 2 while 3.5 goes up to 4.
    QTest::addRow("integer from 2.5 rounds to even") << TFieldType::Integer << 0 << QVariant(2.5) << QVariant(2);
    QTest::addRow("integer from 3.5 rounds to even") << TFieldType::Integer << 0 << QVariant(3.5) << QVariant(4);
    // Empty text stores null, not 0.
    QTest::addRow("integer from empty text is null") << TFieldType::Integer << 0 << QVariant(QString()) << null;
    // Smallint accepts its full range from -32768 to 32767, from numbers or from text.
    QTest::addRow("smallint lowest") << TFieldType::Smallint << 0 << QVariant(-32768) << QVariant(-32768);
    QTest::addRow("smallint highest from text")
        << TFieldType::Smallint << 0 << QVariant(QStringLiteral("32767")) << QVariant(32767);
    // Text is read with a decimal comma, so "1,5" is 1.5; a decimal point is refused, as
    // assignRejects shows.
    QTest::addRow("float from text with decimal comma")
        << TFieldType::Float << 0 << QVariant(QStringLiteral("1,5")) << QVariant(1.5);
    // An exponent is accepted with the decimal comma: "2,5E3" is 2500.
    QTest::addRow("float from text with exponent")
        << TFieldType::Float << 0 << QVariant(QStringLiteral("2,5E3")) << QVariant(2500.0);
    QTest::addRow("float from integer") << TFieldType::Float << 0 << QVariant(3) << QVariant(3.0);
    // The sum 0.1 + 0.2 is not exactly 0.3, so storing it unchanged shows that no rounding happens
    // on the way in.
    QTest::addRow("float keeps every bit") << TFieldType::Float << 0 << QVariant(0.1 + 0.2) << QVariant(0.1 + 0.2);
    // Strings longer than the field's size are cut to it: "abcdefgh" in five characters becomes
    // "abcde".
    QTest::addRow("string cut to its size")
        << TFieldType::String << 5 << QVariant(QStringLiteral("abcdefgh")) << QVariant(QStringLiteral("abcde"));
    QTest::addRow("string within its size")
        << TFieldType::String << 5 << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
    QTest::addRow("empty string is null") << TFieldType::String << 5 << QVariant(QString()) << null;
    // The emoji takes two UTF-16 units, so "ab", the emoji and "c" are five units; a cut at 3
    // would split the pair, so the whole pair is dropped and "ab" remains.
    QTest::addRow("cut never splits a surrogate pair")
        << TFieldType::String << 3 << QVariant(QStringLiteral("ab\U0001F600c")) << QVariant(QStringLiteral("ab"));
    // A float written into a string field is converted with the decimal comma.
    QTest::addRow("string from float") << TFieldType::String << 10 << QVariant(1.5) << QVariant(QStringLiteral("1,5"));
    QTest::addRow("boolean from text") << TFieldType::Boolean << 0 << QVariant(QStringLiteral("true"))
                                       << QVariant(true);
    // Boolean text is read whatever its case.
    QTest::addRow("boolean from upper-case text")
        << TFieldType::Boolean << 0 << QVariant(QStringLiteral("FALSE")) << QVariant(false);
    // A date field drops the time part: 45000.75 keeps only its whole 45000 days.
    QTest::addRow("date keeps the whole days") << TFieldType::Date << 0 << QVariant(45000.75) << QVariant(45000.0);
    // Dates are read day first, so "10/06/2024" is 10 June.
    QTest::addRow("date from text") << TFieldType::Date << 0 << QVariant(QStringLiteral("10/06/2024"))
                                    << QVariant(EncodeDate(2024, 6, 10));
    // A time field keeps only the fraction: 45000.25 becomes 0.25, a quarter of a day.
    QTest::addRow("time keeps the time of day") << TFieldType::Time << 0 << QVariant(45000.25) << QVariant(0.25);
    QTest::addRow("time from text") << TFieldType::Time << 0 << QVariant(QStringLiteral("13:45:10"))
                                    << QVariant(EncodeTime(13, 45, 10));
    QTest::addRow("date-time from text") << TFieldType::DateTime << 0 << QVariant(QStringLiteral("10/06/2024 13:45"))
                                         << QVariant(EncodeDateTime(2024, 6, 10, 13, 45, 0));
    // A QDateTime is converted into the engine's day-count form.
    QTest::addRow("date-time from QDateTime")
        << TFieldType::DateTime << 0 << QVariant(QDateTime(QDate(2024, 6, 10), QTime(8, 30)))
        << QVariant(EncodeDateTime(2024, 6, 10, 8, 30, 0));
    // A date-time keeps every bit of its fraction, with no rounding to seconds.
    QTest::addRow("date-time keeps every bit")
        << TFieldType::DateTime << 0 << QVariant(45453.123456789012) << QVariant(45453.123456789012);
}

// The stored value is checked in the edit buffer, after the post, and again through the view's
// ValueAt.
void TstTable::assignConverts()
{
    QFETCH(TFieldType, type);
    QFETCH(int, size);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);

    TTable table(Name);
    TField* field = table.AddField(Data(QStringLiteral("X"), type, size));
    table.CreateDataSet();
    table.Append();
    field->SetValue(input);
    // On failure the stored value's text is printed to show what the conversion actually produced.
    QVERIFY2(SameBits(field->Value(), stored), qPrintable(field->Value().toString()));
    table.Post();
    QVERIFY(SameBits(field->Value(), stored));
    QVERIFY(SameBits(table.ValueAt(0, 0), stored));
}

// Rows give the field type, the value assigned and the exact error text expected.
void TstTable::assignRejects_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("message");

    // Text that cannot be read at all is quoted in the message.
    QTest::addRow("integer from words") << TFieldType::Integer << QVariant(QStringLiteral("abc"))
                                        << "cdsTeste: 'abc' is not a valid value for field 'X'";
    QTest::addRow("integer from a fraction") << TFieldType::Integer << QVariant(QStringLiteral("1,5"))
                                             << "cdsTeste: '1,5' is not a valid value for field 'X'";
    // 3000000000 is above the 32-bit maximum of 2147483647; values read correctly but out of range
    // are named unquoted, with the allowed range.
    QTest::addRow("integer beyond 32 bits") << TFieldType::Integer << QVariant(qint64(3000000000))
                                            << "cdsTeste: 3000000000 is not a valid value for field 'X'. "
                                               "The allowed range is -2147483648 to 2147483647";
    QTest::addRow("smallint above its range") << TFieldType::Smallint << QVariant(40000)
                                              << "cdsTeste: 40000 is not a valid value for field 'X'. "
                                                 "The allowed range is -32768 to 32767";
    // "-32769" is read as a number first and only then fails the range, so it gets the range
    // message without quotes.
    QTest::addRow("smallint below its range as text") << TFieldType::Smallint << QVariant(QStringLiteral("-32769"))
                                                      << "cdsTeste: -32769 is not a valid value for field 'X'. "
                                                         "The allowed range is -32768 to 32767";
    QTest::addRow("float with a point in a comma locale")
        << TFieldType::Float << QVariant(QStringLiteral("1.5")) << "cdsTeste: '1.5' is not a valid value for field 'X'";
    // NaN and infinity are refused as values, named by their text "nan" and "inf".
    QTest::addRow("float not a number") << TFieldType::Float << QVariant(std::nan(""))
                                        << "cdsTeste: 'nan' is not a valid value for field 'X'";
    QTest::addRow("float infinite") << TFieldType::Float << QVariant(std::numeric_limits<double>::infinity())
                                    << "cdsTeste: 'inf' is not a valid value for field 'X'";
    // Date-time fields refuse infinity too.
    QTest::addRow("date-time infinite") << TFieldType::DateTime << QVariant(std::numeric_limits<double>::infinity())
                                        << "cdsTeste: 'inf' is not a valid value for field 'X'";
    QTest::addRow("boolean from words") << TFieldType::Boolean << QVariant(QStringLiteral("talvez"))
                                        << "cdsTeste: 'talvez' is not a valid value for field 'X'";
    // Dates and times that do not exist on the clock or calendar are refused rather than rolled
    // over.
    QTest::addRow("impossible date") << TFieldType::Date << QVariant(QStringLiteral("31/02/2024"))
                                     << "cdsTeste: '31/02/2024' is not a valid value for field 'X'";
    QTest::addRow("impossible time") << TFieldType::Time << QVariant(QStringLiteral("25:00"))
                                     << "cdsTeste: '25:00' is not a valid value for field 'X'";
}

void TstTable::assignRejects()
{
    QFETCH(TFieldType, type);
    QFETCH(QVariant, input);
    QFETCH(QString, message);

    TTable table(Name);
    TField* field = table.AddField(Data(QStringLiteral("X"), type));
    table.CreateDataSet();
    table.Append();
    QCOMPARE(ErrorOf<EDatabaseError>([&] { field->SetValue(input); }), message);
    // A refused assignment leaves the buffer as it was, so the freshly appended field is still
    // null.
    QVERIFY(field->IsNull()); // the field keeps what it had
}

// A record posted with no values: every type must read as null, and as 0, false or empty text
// through each accessor.
void TstTable::nullReads()
{
    TTable table(Name);
    const QList<TFieldType> types = {TFieldType::Integer, TFieldType::Smallint, TFieldType::Float,
                                     TFieldType::String,  TFieldType::Boolean,  TFieldType::Date,
                                     TFieldType::Time,    TFieldType::DateTime};
    for (qsizetype i = 0; i < types.size(); ++i)
        table.AddField(Data(QStringLiteral("F%1").arg(i), types[i], types[i] == TFieldType::String ? 10 : 0));
    table.CreateDataSet();
    table.Append();
    table.Post();
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField* field = table.Fields(i);
        QVERIFY(field->IsNull());
        QVERIFY(!field->Value().isValid());
        QCOMPARE(field->AsFloat(), 0.0);
        QCOMPARE(field->AsInteger(), 0);
        QCOMPARE(field->AsBoolean(), false);
        QCOMPARE(field->AsString(), QString());
        QCOMPARE(field->AsDateTime(), 0.0);
        // A display format must not turn a null into a formatted zero such as "0,00".
        table.Fields(i)->DisplayFormat = QStringLiteral("0.00");
        QCOMPARE(field->DisplayText(), QString());
    }
}

// Rows give the type, a value and the text AsString is expected to produce for it.
void TstTable::asString_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::addRow("integer") << TFieldType::Integer << QVariant(42) << "42";
    QTest::addRow("float") << TFieldType::Float << QVariant(1234.5) << "1234,5";
    // 1e20 is written as "1E20" rather than as its twenty-one digits.
    QTest::addRow("huge float") << TFieldType::Float << QVariant(1e20) << "1E20";
    QTest::addRow("true") << TFieldType::Boolean << QVariant(true) << "True";
    QTest::addRow("false") << TFieldType::Boolean << QVariant(false) << "False";
    QTest::addRow("date") << TFieldType::Date << QVariant(EncodeDate(2024, 6, 10)) << "10/06/2024";
    QTest::addRow("time") << TFieldType::Time << QVariant(EncodeTime(13, 5, 9)) << "13:05:09";
    QTest::addRow("date-time") << TFieldType::DateTime << QVariant(EncodeDateTime(2024, 6, 10, 13, 5, 9))
                               << "10/06/2024 13:05:09";
    // A date-time at midnight is written as the date alone, without "00:00:00".
    QTest::addRow("date-time at midnight") << TFieldType::DateTime << QVariant(EncodeDate(2024, 6, 10)) << "10/06/2024";
    QTest::addRow("string") << TFieldType::String << QVariant(QStringLiteral("Olá")) << "Olá";
}

// Checks AsString's text, that DisplayText matches it without a format, and that the text reads
// back to the very same value.
void TstTable::asString()
{
    QFETCH(TFieldType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    TTable table(Name);
    TField* field = table.AddField(Data(QStringLiteral("X"), type, type == TFieldType::String ? 10 : 0));
    table.CreateDataSet();
    table.Append();
    field->SetValue(value);
    table.Post();
    QCOMPARE(field->AsString(), text);
    QCOMPARE(field->DisplayText(), text); // no display format: the same text

    // And the text reads back as the same value.
    table.Edit();
    field->SetAsString(text);
    // Round trip: the text read back must give identical bits, so the conversion loses nothing for
    // these values.
    QVERIFY(SameBits(field->Value(), value));
}

// Rows give the type, a display format, the value and the expected display text.
void TstTable::displayText_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // In a format, '#,' groups thousands with a point, the decimals use a comma, and quoted text
    // such as 'R$' is copied as written.
    QTest::addRow("money") << TFieldType::Float << "'R$' #,0.0000" << QVariant(1234.5) << "R$ 1.234,5000";
    QTest::addRow("grouped") << TFieldType::Float << "#,0.0000" << QVariant(0.5) << "0,5000";
    // Zeros in a format pad the number to their width: 7 with "000" shows "007".
    QTest::addRow("zero-padded integer") << TFieldType::Integer << "000" << QVariant(7) << "007";
    // In a date-time format nn stands for minutes and mm for the month, as 13:05 on 10 June shows.
    QTest::addRow("date-time picture") << TFieldType::DateTime << "dd/mm/yyyy hh:nn"
                                       << QVariant(EncodeDateTime(2024, 6, 10, 13, 5, 0)) << "10/06/2024 13:05";
    QTest::addRow("time picture") << TFieldType::Time << "hh:nn" << QVariant(EncodeTime(7, 45, 0)) << "07:45";
    // An empty format falls back to the value's plain text.
    QTest::addRow("no picture: the value's text") << TFieldType::Float << "" << QVariant(2.5) << "2,5";
    // Booleans and strings show their plain text and ignore any format.
    QTest::addRow("boolean ignores a picture") << TFieldType::Boolean << "0.00" << QVariant(true) << "True";
    QTest::addRow("string ignores a picture")
        << TFieldType::String << "0.00" << QVariant(QStringLiteral("abc")) << "abc";
    QTest::addRow("null with a picture") << TFieldType::Float << "0.00" << QVariant() << "";
}

void TstTable::displayText()
{
    QFETCH(TFieldType, type);
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    TTable table(Name);
    TField* field = table.AddField(Data(QStringLiteral("X"), type, type == TFieldType::String ? 10 : 0));
    field->DisplayFormat = format;
    table.CreateDataSet();
    table.Append();
    field->SetValue(value);
    table.Post();
    QCOMPARE(field->DisplayText(), text);
    // Views read the same text by row and column through DisplayTextAt.
    QCOMPARE(table.DisplayTextAt(0, 0), text);
}

namespace {

// Scenarios for writeProtection: each is a write or post the table must refuse.
enum class Protection {
    BrowseState,
    ReadOnlyField,
    AutoIncField,
    CalculatedField,
    DataFieldInCalc,
    PostInBrowse,
    WriteInFilter
};

} // namespace

// Registered so the scenario can be a QTest column.
Q_DECLARE_METATYPE(Protection)

void TstTable::writeProtection_data()
{
    // Rows give the scenario and the exact message its refusal must carry.
    QTest::addColumn<Protection>("scenario");
    QTest::addColumn<QString>("message");

    // Writing to a field needs Edit or Insert state; in Browse it is refused.
    QTest::addRow("write in browse state") << Protection::BrowseState << "cdsTeste: Dataset not in edit or insert mode";
    QTest::addRow("read-only field") << Protection::ReadOnlyField << "cdsTeste: Field 'Fixo' cannot be modified";
    QTest::addRow("auto-increment field") << Protection::AutoIncField << "cdsTeste: Field 'Codigo' cannot be modified";
    // A calculated field can be written only from within OnCalcFields.
    QTest::addRow("calculated field outside the calculation")
        << Protection::CalculatedField << "cdsTeste: Field 'Dobro' cannot be modified";
    // Inside OnCalcFields a stored field is read-only, so writing Valor there is refused.
    QTest::addRow("data field inside the calculation")
        << Protection::DataFieldInCalc << "cdsTeste: Field 'Valor' cannot be modified";
    QTest::addRow("post in browse state") << Protection::PostInBrowse << "cdsTeste: Dataset not in edit or insert mode";
    // The filter callback writes to Valor; that runs in Filter state, which refuses writes with
    // the same message as Browse.
    QTest::addRow("write inside the filter")
        << Protection::WriteInFilter << "cdsTeste: Dataset not in edit or insert mode";
}

// After each refusal the table is cancelled and the record must still hold Valor 1, Codigo 1, a
// null Fixo and Dobro 2.
void TstTable::writeProtection()
{
    QFETCH(Protection, scenario);
    QFETCH(QString, message);

    TTable table(Name);
    TField* codigo = table.AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    TField* valor = table.AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    TField* fixo = table.AddField(Data(QStringLiteral("Fixo"), TFieldType::Integer, 0, true));
    TField* dobro = table.AddField(Calculated(QStringLiteral("Dobro"), TFieldType::Float));
    // Switches on a forbidden write in the calculation, used only by the DataFieldInCalc scenario.
    bool writeData = false;
    table.OnCalcFields = [&](TTable*) {
        dobro->SetAsFloat(valor->AsFloat() * 2);
        if (writeData)
            valor->SetAsFloat(99);
    };
    // The filter writes on every call, so any scenario that switches it on is refused.
    table.OnFilterRecord = [&](TTable*) {
        valor->SetAsFloat(99);
        return true;
    };
    table.CreateDataSet();
    table.Append();
    // The only record gets Valor 1, so Codigo 1 and Dobro 2 are what the end checks expect.
    valor->SetAsFloat(1);
    table.Post();

    QString error;
    switch (scenario) {
    case Protection::BrowseState: error = ErrorOf<EDatabaseError>([&] { valor->SetAsFloat(5); }); break;
    case Protection::ReadOnlyField:
        table.Edit();
        error = ErrorOf<EDatabaseError>([&] { fixo->SetAsInteger(5); });
        break;
    case Protection::AutoIncField:
        table.Edit();
        error = ErrorOf<EDatabaseError>([&] { codigo->SetAsInteger(5); });
        break;
    case Protection::CalculatedField:
        table.Edit();
        error = ErrorOf<EDatabaseError>([&] { dobro->SetAsFloat(5); });
        break;
    case Protection::DataFieldInCalc:
        writeData = true;
        table.Edit();
        // The forbidden write sits in the calculation, so it surfaces from Post.
        error = ErrorOf<EDatabaseError>([&] { table.Post(); });
        break;
    case Protection::PostInBrowse: error = ErrorOf<EDatabaseError>([&] { table.Post(); }); break;
    case Protection::WriteInFilter: error = ErrorOf<EDatabaseError>([&] { table.SetFiltered(true); }); break;
    }
    QCOMPARE(error, message);
    // Ends any Edit a scenario started; in the Browse scenarios it is called with nothing pending.
    table.Cancel();
    QCOMPARE(valor->AsFloat(), 1.0);
    QCOMPARE(codigo->AsInteger(), 1);
    QVERIFY(fixo->IsNull());
    QCOMPARE(dobro->AsFloat(), 2.0);
}

void TstTable::closedTable_data()
{
    // The column is an index into the operations list in closedTable; names and lambdas must stay
    // in the same order.
    QTest::addColumn<int>("operation");
    const char* names[] = {"RecordCount", "RecNo",        "SetRecNo",      "First",      "Last",   "Next", "Prior",
                           "Locate",      "GetBookmark",  "GotoBookmark",  "Append",     "Edit",   "Post", "Cancel",
                           "Delete",      "read a field", "write a field", "SaveToFile", "IsEmpty"};
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::addRow("%s", names[i]) << i;
}

void TstTable::closedTable()
{
    QFETCH(int, operation);
    auto table = Numbered(2);
    // Taken while the table is open, then used after the close.
    const TBookmark bookmark = table->GetBookmark();
    // With no file name Close has nothing to write.
    table->SetFileName(QString()); // a table without a file closes without writing
    table->Close();
    TField* nome = table->FieldByName(QStringLiteral("Nome"));
    // Each entry is one operation that must throw on a closed table; the order matches the names
    // in closedTable_data.
    const std::function<void()> operations[] = {
        [&] { table->RecordCount(); },
        [&] { table->RecNo(); },
        [&] { table->SetRecNo(1); },
        [&] { table->First(); },
        [&] { table->Last(); },
        [&] { table->Next(); },
        [&] { table->Prior(); },
        [&] { table->Locate(QStringLiteral("Codigo"), 1); },
        [&] { table->GetBookmark(); },
        [&] { table->GotoBookmark(bookmark); },
        [&] { table->Append(); },
        [&] { table->Edit(); },
        [&] { table->Post(); },
        [&] { table->Cancel(); },
        [&] { table->Delete(); },
        [&] { nome->AsString(); },
        [&] { nome->SetAsString(QStringLiteral("x")); },
        [&] { table->SaveToFile(); },
        [&] { table->IsEmpty(); },
    };
    // Every listed operation must fail with the closed-dataset message.
    QCOMPARE(ErrorOf<EDatabaseError>(operations[operation]),
             QStringLiteral("cdsTeste: Cannot perform this operation on a closed dataset"));

    // What views read never throws.
    QVERIFY(!table->ValueAt(0, 0).isValid());
    QCOMPARE(table->DisplayTextAt(0, 1), QString());
    // Bookmark 0 means no record; GetBookmark gives the same on an empty table.
    QCOMPARE(table->BookmarkAt(0), TBookmark(0));
    QCOMPARE(table->RowOf(bookmark), -1);
    QVERIFY(!table->BookmarkValid(bookmark));
    // A closed table reports both Bof and Eof and the Inactive state.
    QVERIFY(table->Bof() && table->Eof());
    QCOMPARE(table->State(), TDataSetState::Inactive);
}

void TstTable::unknownNames()
{
    auto table = Numbered(1);
    // FieldByName throws for an unknown name, while FindField returns a null pointer.
    QCOMPARE(ErrorOf([&] { table->FieldByName(QStringLiteral("Nada")); }),
             QStringLiteral("cdsTeste: Field 'Nada' not found"));
    QVERIFY(!table->FindField(QStringLiteral("Nada")));
    // Field names are matched whatever their case.
    QCOMPARE(table->FieldByName(QStringLiteral("valor")), table->FieldByName(QStringLiteral("Valor")));
    QCOMPARE(ErrorOf([&] { table->Locate(QStringLiteral("Nada"), 1); }),
             QStringLiteral("cdsTeste: Field 'Nada' not found"));
    QCOMPARE(ErrorOf([&] { table->SetIndexName(QStringLiteral("Nada")); }),
             QStringLiteral("cdsTeste: Index 'Nada' not found"));
    QCOMPARE(ErrorOf([&] { table->DeleteIndex(QStringLiteral("Nada")); }),
             QStringLiteral("cdsTeste: Index 'Nada' not found"));
    // An index on an unknown field is refused when it is added.
    QCOMPARE(ErrorOf([&] { table->AddIndex(QStringLiteral("I"), QStringLiteral("Nada"), false); }),
             QStringLiteral("cdsTeste: Field 'Nada' not found"));
    // The failed SetIndexName leaves the table without an index.
    QCOMPARE(table->IndexName(), QString());
}

// OnCalcFields runs once per post, in CalcFields state, with this table as sender; the calculated
// values then show in the fields and in the view.
void TstTable::calculatedFields()
{
    TTable table(Name);
    TField* valor = table.AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    TField* texto = table.AddField(Calculated(QStringLiteral("Texto"), TFieldType::String, 4));
    TField* dobro = table.AddField(Calculated(QStringLiteral("Dobro"), TFieldType::Float));
    int calls = 0;
    // Calls from another table or outside the CalcFields state: checked after
    // each post, where a failure ends the test.
    int strayCalls = 0;
    table.OnCalcFields = [&](TTable* sender) {
        // Adds 1 for each call from another sender or outside the CalcFields state.
        strayCalls += sender != &table || sender->State() != TDataSetState::CalcFields;
        ++calls;
        dobro->SetAsFloat(valor->AsFloat() * 2);
        // Texto holds four characters: for 21 the text "v=21" just fits.
        texto->SetAsString(QStringLiteral("v=%1").arg(valor->AsFloat())); // cut to 4 characters
    };
    table.CreateDataSet();
    table.Append();
    valor->SetAsFloat(21);
    // Calculated values are not worked out while editing; they stay null until the post.
    QVERIFY(dobro->IsNull()); // computed when the record is posted
    table.Post();
    QCOMPARE(strayCalls, 0);
    QCOMPARE(calls, 1);
    QCOMPARE(dobro->AsFloat(), 42.0);
    QCOMPARE(texto->AsString(), QStringLiteral("v=21"));
    QCOMPARE(table.State(), TDataSetState::Browse);

    table.Edit();
    valor->SetAsFloat(5);
    table.Post();
    QCOMPARE(strayCalls, 0);
    QCOMPARE(calls, 2);
    QCOMPARE(dobro->AsFloat(), 10.0);
    // Column 2 is Dobro: views read calculated values as well.
    QCOMPARE(table.ValueAt(0, 2), QVariant(10.0));
}

// Rows give whether an existing record is edited, the handler's answer (-1 for none), whether the
// post must succeed, and whether EAbort is expected.
void TstTable::postError_data()
{
    QTest::addColumn<bool>("editing"); // an existing record rather than a new one
    QTest::addColumn<int>("handler");  // -1: none; otherwise the action answered
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("aborted"); // EAbort rather than the error itself

    const int fail = int(TDataAction::Fail), abort = int(TDataAction::Abort), retry = int(TDataAction::Retry);
    QTest::addRow("insert, no handler") << false << -1 << false << false;
    QTest::addRow("insert, fail") << false << fail << false << false;
    QTest::addRow("insert, abort") << false << abort << false << true;
    // Retry succeeds only because the handler fills in Nome before answering.
    QTest::addRow("insert, retry after a fix") << false << retry << true << false;
    QTest::addRow("edit, no handler") << true << -1 << false << false;
    QTest::addRow("edit, abort") << true << abort << false << true;
    QTest::addRow("edit, retry after a fix") << true << retry << true << false;
}

// Nome is required and left empty, so the first post fails; the handler, when present, must see
// that message once.
void TstTable::postError()
{
    QFETCH(bool, editing);
    QFETCH(int, handler);
    QFETCH(bool, posted);
    QFETCH(bool, aborted);

    TTable table(QStringLiteral("cdsUsuarios"));
    TField* codigo = table.AddField(Data(QStringLiteral("CodigoUsuario"), TFieldType::AutoInc));
    TField* nome = table.AddField(Data(QStringLiteral("Nome"), TFieldType::String, 127, false, true));
    TField* obs = table.AddField(Data(QStringLiteral("Obs"), TFieldType::String, 10));
    table.CreateDataSet();
    if (editing) {
        table.Append();
        nome->SetAsString(QStringLiteral("ana"));
        table.Post();
        table.Edit();
    } else {
        table.Append();
    }
    // Even on the existing record "ana", an empty text makes Nome null and breaks the required
    // rule.
    nome->SetAsString(QString()); // an empty text is no value
    obs->SetAsString(QStringLiteral("nota"));

    QStringList seen;
    if (handler >= 0) {
        // The handler gets the sender and the error and answers with an action; a Retry answer
        // also fills in the missing Nome.
        table.OnPostError = [&](TTable* sender, const EDatabaseError& error) {
            seen.append(sender == &table ? error.Message() : QStringLiteral("<another sender>"));
            if (TDataAction(handler) == TDataAction::Retry)
                nome->SetAsString(QStringLiteral("bia"));
            return TDataAction(handler);
        };
    }
    const TDataSetState editState = editing ? TDataSetState::Edit : TDataSetState::Insert;
    const QString message = QStringLiteral("cdsUsuarios: Field 'Nome' must have a value");
    if (posted) {
        // After the retry the post completes: Browse state, Nome "bia" and Codigo 1.
        table.Post();
        QCOMPARE(table.State(), TDataSetState::Browse);
        QCOMPARE(nome->AsString(), QStringLiteral("bia"));
        QCOMPARE(codigo->AsInteger(), 1);
    } else if (aborted) {
        // Abort raises EAbort instead of the error and leaves the record in Edit or Insert with
        // its buffer intact.
        QVERIFY_THROWS_EXCEPTION(EAbort, table.Post());
        QCOMPARE(table.State(), editState);
        QCOMPARE(obs->AsString(), QStringLiteral("nota")); // the buffer is intact
        nome->SetAsString(QStringLiteral("cleo"));
        // Removing the handler before the second post shows that the fixed record posts normally.
        table.OnPostError = nullptr;
        table.Post(); // and the user can finish the record
        QCOMPARE(nome->AsString(), QStringLiteral("cleo"));
    } else {
        // With no handler or a Fail answer the original error reaches the caller and the record
        // stays in its edit state.
        QCOMPARE(ErrorOf<EDatabaseError>([&] { table.Post(); }), message);
        QCOMPARE(table.State(), editState);
        QCOMPARE(obs->AsString(), QStringLiteral("nota"));
    }
    // A failed insert leaves no record; in every other case there is one, either the existing one
    // or the inserted one.
    QCOMPARE(table.RecordCount(), editing || posted || aborted ? 1 : 0);
    if (handler >= 0)
        QCOMPARE(seen, QStringList{message});
}

// Edit on an empty table starts an Insert; once a record exists, Edit changes that record without
// adding another.
void TstTable::editOfEmptyTableAppends()
{
    auto table = MakeTable();
    table->CreateDataSet();
    table->Edit();
    QCOMPARE(table->State(), TDataSetState::Insert);
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("config"));
    table->Post();
    QCOMPARE(table->RecordCount(), 1);

    table->Edit();
    QCOMPARE(table->State(), TDataSetState::Edit);
    table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(3);
    table->Post();
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("config"));
    QCOMPARE(table->FieldByName(QStringLiteral("Valor"))->AsFloat(), 3.0);
}

void TstTable::editAndAppendWhileEditing()
{
    auto table = Numbered(2);
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    table->First();
    table->Edit();
    valor->SetAsFloat(10);
    // A second Edit while editing keeps the state and the value already typed.
    table->Edit(); // already editing: nothing happens
    QCOMPARE(table->State(), TDataSetState::Edit);
    QCOMPARE(valor->AsFloat(), 10.0);

    // Append posts the pending edit before starting the new record, so the edit survives the later
    // Cancel.
    table->Append(); // posts the edit first
    QCOMPARE(table->State(), TDataSetState::Insert);
    QVERIFY(valor->IsNull());
    table->Cancel();
    QCOMPARE(table->State(), TDataSetState::Browse);
    // Cancel drops only the new record, leaving the two originals.
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(table->ValueAt(0, 2), QVariant(10.0));
}

// Codigo is null until the post, then numbered from 1; a deleted number is not handed out again.
void TstTable::autoIncrement()
{
    auto table = MakeTable();
    TField* codigo = table->FieldByName(QStringLiteral("Codigo"));
    table->CreateDataSet();
    table->Append();
    QVERIFY(codigo->IsNull()); // assigned by the post
    table->Post();
    QCOMPARE(codigo->AsInteger(), 1);
    Add(*table, QStringLiteral("b"), 2);
    Add(*table, QStringLiteral("c"), 3);
    QCOMPARE(Codes(*table), (QList<int>{1, 2, 3}));
    table->Last();
    // Deleting record 3 is what makes the next number 4 rather than 3.
    table->Delete();
    Add(*table, QStringLiteral("d"), 4);
    QCOMPARE(Codes(*table), (QList<int>{1, 2, 4})); // a deleted value is never given again
    table->Cancel();
}

// Rows give the indexed field, the direction and the Codigo order expected for the six records
// below.
void TstTable::indexOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("codes");

    // Records: 1 beta 2 d3 | 2 Alfa 1 d1 | 3 (null) 2 (null) | 4 alfa 3 d2 | 5 Beta (null) d1 | 6 beta 2 d3
    QTest::addRow("string ascending: nulls first, case-insensitive, case-sensitive tie-break")
        << "Nome" << false << QList<int>{3, 2, 4, 5, 1, 6};
    // Descending reverses the comparison but not ties: the two identical "beta" records still come
    // 1 before 6.
    QTest::addRow("string descending") << "Nome" << true << QList<int>{1, 6, 5, 4, 2, 3};
    // Null Valor (5) first, then 1.0 (2), the three 2.0 records 1, 3 and 6 in natural order, then
    // 3.0 (4).
    QTest::addRow("float ascending, ties in natural order") << "Valor" << false << QList<int>{5, 2, 1, 3, 6, 4};
    // Descending puts 3.0 first; the 2.0 tie 1, 3, 6 keeps its natural order, and the null comes
    // last.
    QTest::addRow("float descending, ties in natural order") << "Valor" << true << QList<int>{4, 1, 3, 6, 2, 5};
    // Null Quando (3) first, the two d1 records 2 and 5, then d2 (4), then the two d3 records 1
    // and 6.
    QTest::addRow("date-time ascending") << "Quando" << false << QList<int>{3, 2, 5, 4, 1, 6};
    QTest::addRow("date-time descending") << "Quando" << true << QList<int>{1, 6, 4, 2, 5, 3};
    QTest::addRow("auto-increment descending") << "Codigo" << true << QList<int>{6, 5, 4, 3, 2, 1};
}

// The index is declared before CreateDataSet; the rows, the cursor walk and clearing the index are
// all checked against the expected orders.
void TstTable::indexOrder()
{
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(QList<int>, codes);

    auto table = MakeTable();
    // Declaring the index does not apply it; SetIndexName does, after the records are added.
    table->AddIndex(QStringLiteral("Ordem"), field, descending);
    table->CreateDataSet();
    const TDateTime d1 = EncodeDate(2024, 1, 1), d2 = EncodeDate(2024, 2, 1), d3 = EncodeDate(2024, 3, 1);
    Add(*table, QStringLiteral("beta"), 2.0, d3);
    Add(*table, QStringLiteral("Alfa"), 1.0, d1);
    Add(*table, QVariant(), 2.0);
    Add(*table, QStringLiteral("alfa"), 3.0, d2);
    Add(*table, QStringLiteral("Beta"), QVariant(), d1);
    Add(*table, QStringLiteral("beta"), 2.0, d3);

    // The lookup ignores case, but IndexName returns the name as it was declared.
    table->SetIndexName(QStringLiteral("ordem")); // index names match whatever their case
    QCOMPARE(table->IndexName(), QStringLiteral("Ordem"));
    QCOMPARE(Codes(*table), codes);
    table->First();
    QList<int> walked;
    for (; !table->Eof(); table->Next())
        walked.append(Current(*table));
    QCOMPARE(walked, codes);

    // An empty index name goes back to natural order, that of insertion.
    table->SetIndexName(QString());
    QCOMPARE(Codes(*table), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Rows choose the indexed field and direction; every row builds three equal groups.
void TstTable::tiesKeepNaturalOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addRow("numbers ascending") << "Valor" << false;
    QTest::addRow("numbers descending") << "Valor" << true;
    QTest::addRow("strings ascending") << "Nome" << false;
    QTest::addRow("strings descending") << "Nome" << true;
}

void TstTable::tiesKeepNaturalOrder()
{
    // Enough records that a sort which does not keep ties in place shows it.
    QFETCH(QString, field);
    // Records are created with the index already active, so each post places its record among its
    // ties.
    QFETCH(bool, descending);
    auto table = MakeTable();
    table->AddIndex(QStringLiteral("Ordem"), field, descending);
    table->SetIndexName(QStringLiteral("Ordem"));
    table->CreateDataSet();
    // 300 records in three groups: record i has Nome "grupo i%3" and Valor i%3.
    for (int i = 0; i < 300; ++i)
        Add(*table, QStringLiteral("grupo %1").arg(i % 3), double(i % 3));
    const QList<int> codes = Codes(*table);
    QCOMPARE(codes.size(), 300);
    for (qsizetype row = 1; row < codes.size(); ++row) {
        // Codigo c was added at i = c - 1, so its group is (c - 1) % 3; for example Codigo 4 was i
        // = 3 and is in group 0.
        const int group = (codes[row] - 1) % 3, previous = (codes[row - 1] - 1) % 3;
        // Groups must follow the index direction.
        QVERIFY(descending ? group <= previous : group >= previous);
        // Within a group the order must be that of insertion, proving a stable sort.
        if (group == previous)
            QVERIFY2(codes[row] > codes[row - 1], qPrintable(QStringLiteral("row %1").arg(row)));
    }

    // The same after a fresh sort of the whole table.
    table->SetIndexName(QString());
    table->SetIndexName(QStringLiteral("Ordem"));
    QCOMPARE(Codes(*table), codes);
}

// Posting a change to the indexed field moves the record to its new place, keeps it current and
// signals the whole view; any other change signals only its row.
void TstTable::postRepositionsRecord()
{
    auto table = Numbered(5);
    table->AddIndex(QStringLiteral("PorValor"), QStringLiteral("Valor"), false);
    table->SetIndexName(QStringLiteral("PorValor"));
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    QSignalSpy dataChanged(table.get(), &TTable::DataChanged);
    QSignalSpy recordChanged(table.get(), &TTable::RecordChanged);

    table->Locate(QStringLiteral("Codigo"), 2);
    table->Edit();
    // Record 2 ties with record 4 at Valor 4 and, being earlier, is placed before it: order 1, 3,
    // 2, 4, 5.
    valor->SetAsFloat(4); // ties with record 4: natural order puts 2 first
    table->Post();
    QCOMPARE(Codes(*table), (QList<int>{1, 3, 2, 4, 5}));
    QCOMPARE(Current(*table), 2);
    // The moved record is now third in the view.
    QCOMPARE(table->RecNo(), 3);
    QCOMPARE(dataChanged.count(), 1);
    // A move between rows emits DataChanged, not RecordChanged.
    QCOMPARE(recordChanged.count(), 0);

    table->Edit();
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("outro")); // order unaffected
    table->Post();
    QCOMPARE(dataChanged.count(), 1);
    // A change that leaves the order alone emits only RecordChanged.
    QCOMPARE(recordChanged.count(), 1);
    // The signal carries the 0-based row: RecNo 3 is row 2.
    QCOMPARE(recordChanged.at(0).at(0).toInt(), 2);

    // Valor 2.5 places new record 6 between record 1 (1.0) and record 3 (3.0), at RecNo 2, as the
    // current record.
    Add(*table, QStringLiteral("meio"), 2.5);
    QCOMPARE(Codes(*table), (QList<int>{1, 6, 3, 2, 4, 5}));
    QCOMPARE(Current(*table), 6);
    QCOMPARE(table->RecNo(), 2);

    table->Edit();
    valor->SetAsFloat(100);
    table->Post();
    QCOMPARE(Codes(*table), (QList<int>{1, 3, 2, 4, 5, 6}));
    // Valor 100 sends record 6 to the end, and the cursor follows it to RecNo 6.
    QCOMPARE(table->RecNo(), 6);
}

// The filter callback is asked once per record when the filter is switched on, its answers are
// kept until it is applied again, and a post asks only about the posted record.
void TstTable::filter()
{
    auto table = Numbered(6);
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    double threshold = 3;
    int calls = 0;
    // Adds 1 for each call made outside the Filter state; checked after the calls.
    int strayCalls = 0; // asked outside the Filter state; checked at the end
    table->OnFilterRecord = [&](TTable* sender) {
        ++calls;
        strayCalls += sender->State() != TDataSetState::Filter;
        return valor->AsFloat() >= threshold;
    };
    // No calls while the filter is off, not even when the callback is set.
    QCOMPARE(calls, 0); // not used while the filter is off
    table->SetFiltered(true);
    QVERIFY(table->Filtered());
    QCOMPARE(strayCalls, 0);
    // Six records, six calls: one question per record.
    QCOMPARE(calls, 6);
    QCOMPARE(Codes(*table), (QList<int>{3, 4, 5, 6}));
    QCOMPARE(table->State(), TDataSetState::Browse);

    threshold = 5; // the filter keeps its answers until it is applied again
    QCOMPARE(Codes(*table), (QList<int>{3, 4, 5, 6}));
    table->SetFiltered(false);
    QCOMPARE(Codes(*table), (QList<int>{1, 2, 3, 4, 5, 6}));
    table->SetFiltered(true);
    QCOMPARE(Codes(*table), (QList<int>{5, 6}));
    threshold = 6;
    table->SetFiltered(true); // switching on again while on also applies it anew
    QCOMPARE(Codes(*table), (QList<int>{6}));

    // A post asks the filter about the posted record only.
    threshold = 1;
    calls = 0;
    table->Edit();
    valor->SetAsFloat(7);
    // Editing record 6 calls the filter once, for that record only, not for the whole table.
    table->Post();
    QCOMPARE(strayCalls, 0);
    QCOMPARE(calls, 1);
    QCOMPARE(Codes(*table), (QList<int>{6}));
    threshold = 100;
    table->Edit();
    valor->SetAsFloat(8);
    // With threshold 100 the post hides record 6: it leaves the view but stays current with RecNo
    // 0 and its values readable.
    table->Post(); // filtered out: gone from the view, still the current record
    QCOMPARE(Codes(*table), QList<int>{});
    QCOMPARE(Current(*table), 6);
    QCOMPARE(table->RecNo(), 0);
    QCOMPARE(valor->AsFloat(), 8.0);
    QCOMPARE(strayCalls, 0);
}

// When the filter is switched on, the current record stays if visible; otherwise the first visible
// record takes over; with nothing visible the view is empty.
void TstTable::filterCursorRule()
{
    auto table = Numbered(6);
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    QList<int> accepted = {2, 4, 6};
    table->OnFilterRecord = [&](TTable*) { return accepted.contains(int(valor->AsFloat())); };

    // Record 4 is current before filtering.
    table->SetRecNo(4); // record 4 is kept
    table->SetFiltered(true);
    QCOMPARE(Current(*table), 4);
    // Among the visible 2, 4, 6, record 4 is second.
    QCOMPARE(table->RecNo(), 2);

    accepted = {1, 3, 5}; // record 4 is filtered out: the first visible takes over
    table->SetFiltered(false);
    table->SetFiltered(true);
    QCOMPARE(Current(*table), 1);
    QCOMPARE(table->RecNo(), 1);
    // The first visible record is at Bof.
    QVERIFY(table->Bof());

    accepted = {}; // nothing visible
    table->SetFiltered(true);
    QCOMPARE(table->RecordCount(), 0);
    QCOMPARE(table->RecNo(), 0);
    QVERIFY(table->Bof() && table->Eof());
    // With no visible record the fields read as null.
    QVERIFY(valor->IsNull());
    table->Edit(); // an empty view: Edit appends
    QCOMPARE(table->State(), TDataSetState::Insert);
    table->Cancel();

    // Turning the filter off puts the cursor on the first record, not on one left from before.
    table->SetFiltered(false); // every record visible again; the cursor on the first
    QCOMPARE(table->RecordCount(), 6);
    QCOMPARE(Current(*table), 1);
}

// Bookmarks survive changes of order; RowOf gives a 0-based view row or -1 when the record is
// hidden; a bookmark stays valid while filtered but not after deletion.
void TstTable::bookmarks()
{
    auto table = Numbered(5);
    table->AddIndex(QStringLiteral("Desc"), QStringLiteral("Valor"), true);
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    table->Locate(QStringLiteral("Codigo"), 3);
    const TBookmark third = table->GetBookmark();
    QVERIFY(table->BookmarkValid(third));

    table->SetIndexName(QStringLiteral("Desc"));
    table->First();
    table->GotoBookmark(third);
    QCOMPARE(Current(*table), 3);
    // In descending order 5, 4, 3, 2, 1 record 3 is third: RecNo 3, row 2.
    QCOMPARE(table->RecNo(), 3);
    QCOMPARE(table->RowOf(third), 2);
    QCOMPARE(table->BookmarkAt(2), third);

    table->OnFilterRecord = [&](TTable*) { return valor->AsFloat() > 3; };
    table->SetFiltered(true);
    // Hidden by the filter, the record has no row, yet its bookmark stays valid.
    QCOMPARE(table->RowOf(third), -1);
    QVERIFY(table->BookmarkValid(third));

    table->SetFiltered(false);
    table->First();
    table->Edit();
    // First in descending order is record 5; Valor 0.5 sends it to the end.
    valor->SetAsFloat(0.5); // moves record 5 to the end of the descending order
    table->Post();
    table->GotoBookmark(third);
    // The bookmark still finds record 3 after the reordering.
    QCOMPARE(Current(*table), 3);

    table->Delete();
    QVERIFY(!table->BookmarkValid(third));
    QCOMPARE(table->RowOf(third), -1);
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->GotoBookmark(third); }),
             QStringLiteral("cdsTeste: Record not found"));
    // Bookmark 0, meaning no record, fails the same way as a deleted one.
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->GotoBookmark(0); }), QStringLiteral("cdsTeste: Record not found"));
}

// GotoBookmark can make a hidden record current with RecNo 0, and it can be edited and posted
// without appearing in the view.
void TstTable::hiddenBookmarkedRecordIsEdited()
{
    // The program keeps a bookmark to the current connection's record and
    // edits it whatever the user's filter and order show.
    auto table = Numbered(5);
    table->AddIndex(QStringLiteral("Desc"), QStringLiteral("Valor"), true);
    table->SetIndexName(QStringLiteral("Desc"));
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    TField* nome = table->FieldByName(QStringLiteral("Nome"));
    table->Locate(QStringLiteral("Codigo"), 2);
    const TBookmark connection = table->GetBookmark();
    // Only Valor 4 and above is visible: records 5 and 4 in descending order.
    table->OnFilterRecord = [&](TTable*) { return valor->AsFloat() >= 4; };
    table->SetFiltered(true);
    QCOMPARE(Codes(*table), (QList<int>{5, 4}));

    table->GotoBookmark(connection);
    QCOMPARE(table->RecNo(), 0);
    QCOMPARE(Current(*table), 2);
    table->Edit();
    nome->SetAsString(QStringLiteral("conexão"));
    table->Post();
    QCOMPARE(Current(*table), 2);
    // Editing Nome does not change the filter's answer, so the view is still 5 and 4.
    QCOMPARE(Codes(*table), (QList<int>{5, 4}));

    // Moving on from a hidden record goes to its neighbours in the order.
    table->Next();
    QVERIFY(table->Eof());
    table->GotoBookmark(connection);
    // Record 3 comes before record 2 but is hidden, so Prior lands on the nearest visible record,
    // 4.
    table->Prior();
    QCOMPARE(Current(*table), 4);

    table->SetFiltered(false);
    QVERIFY(table->Locate(QStringLiteral("Codigo"), 2));
    QCOMPARE(nome->AsString(), QStringLiteral("conexão"));
    // Valor keeps its 2, so only the Nome change was stored.
    QCOMPARE(valor->AsFloat(), 2.0);
}

// Next on the last record sets Eof and stays there; Prior on the first sets Bof; Last and First
// set Eof and Bof at once; SetRecNo clamps into range.
void TstTable::cursorWalk()
{
    auto table = Numbered(5);
    table->First();
    QVERIFY(table->Bof());
    QVERIFY(!table->Eof());
    QCOMPARE(table->RecNo(), 1);

    QList<int> forward;
    while (!table->Eof()) {
        forward.append(Current(*table));
        table->Next();
    }
    QCOMPARE(forward, (QList<int>{1, 2, 3, 4, 5}));
    // Eof became true on the Next past record 5, with record 5 still current.
    QCOMPARE(Current(*table), 5); // Next on the last record stays there
    QVERIFY(!table->Bof());

    QList<int> backward;
    table->Last();
    // Last sets Eof immediately, before any Next.
    QVERIFY(table->Eof());
    while (!table->Bof()) {
        backward.append(Current(*table));
        table->Prior();
    }
    QCOMPARE(backward, (QList<int>{5, 4, 3, 2, 1}));
    QCOMPARE(Current(*table), 1);
    QVERIFY(!table->Eof());

    table->SetRecNo(3);
    QCOMPARE(Current(*table), 3);
    QVERIFY(!table->Bof() && !table->Eof());
    table->SetRecNo(99);
    // Out-of-range record numbers clamp: 99 goes to 5 and -4 to 1.
    QCOMPARE(table->RecNo(), 5);
    table->SetRecNo(-4);
    QCOMPARE(table->RecNo(), 1);
}

void TstTable::emptyTable()
{
    auto table = MakeTable();
    table->CreateDataSet();
    // An empty table is at both Bof and Eof, with RecNo 0.
    QVERIFY(table->Bof() && table->Eof());
    QVERIFY(table->IsEmpty());
    QCOMPARE(table->RecNo(), 0);
    QCOMPARE(table->GetBookmark(), TBookmark(0));
    // Cursor moves on an empty table are allowed and change nothing.
    table->First();
    table->Next();
    table->Last();
    table->Prior();
    QVERIFY(table->Bof() && table->Eof());
    QVERIFY(table->FieldByName(QStringLiteral("Nome"))->IsNull());
    QVERIFY(!table->Locate(QStringLiteral("Codigo"), 1));
    // Delete with no record is refused with its own message.
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->Delete(); }),
             QStringLiteral("cdsTeste: Cannot perform this operation on an empty dataset"));
}

// Rows give the field, the value sought and the Codigo expected (0 when none); the cursor starts
// on record 2.
void TstTable::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("found"); // Codigo of the record found, 0 for none

    // Records: 1 beta 2 d3 | 2 Alfa 1 d1 | 3 (null) 2 (null) | 4 alfa 3 d2, in that order.
    QTest::addRow("auto-increment") << "Codigo" << QVariant(3) << 3;
    // Integer 2 equals Valor 2.0; records 1 and 3 both match and the search returns 1, the first
    // in order.
    QTest::addRow("float equal to an integer") << "Valor" << QVariant(2) << 1;
    // Text is converted with the decimal comma, so "3,0" finds record 4.
    QTest::addRow("float from text") << "Valor" << QVariant(QStringLiteral("3,0")) << 4;
    // String matches respect case: "alfa" finds record 4, not "Alfa" 2, and "ALFA" finds nothing.
    QTest::addRow("string exact") << "Nome" << QVariant(QStringLiteral("alfa")) << 4;
    QTest::addRow("string in another case") << "Nome" << QVariant(QStringLiteral("ALFA")) << 0;
    QTest::addRow("string longer than the field")
        << "Nome" << QVariant(QStringLiteral("alfa alfa alfa alfa alfa")) << 0;
    QTest::addRow("date-time") << "Quando" << QVariant(EncodeDate(2024, 2, 1)) << 4;
    // A null value finds the record whose Nome is null.
    QTest::addRow("null") << "Nome" << QVariant() << 3;
    QTest::addRow("absent") << "Codigo" << QVariant(99) << 0;
    // Text that is not a number finds nothing and throws no error.
    QTest::addRow("not a number") << "Valor" << QVariant(QStringLiteral("muito")) << 0;
}

void TstTable::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, found);

    auto table = MakeTable();
    table->CreateDataSet();
    Add(*table, QStringLiteral("beta"), 2.0, EncodeDate(2024, 3, 1));
    Add(*table, QStringLiteral("Alfa"), 1.0, EncodeDate(2024, 1, 1));
    Add(*table, QVariant(), 2.0);
    Add(*table, QStringLiteral("alfa"), 3.0, EncodeDate(2024, 2, 1));
    // Placing the cursor on record 2 shows that a failed Locate leaves it there.
    table->SetRecNo(2);
    QCOMPARE(table->Locate(field, value), found != 0);
    QCOMPARE(Current(*table), found ? found : 2); // not found: the cursor stays
}

void TstTable::cursorMovePostsPendingEdit_data()
{
    // The column indexes the moves list in cursorMovePostsPendingEdit; names and lambdas must stay
    // in the same order.
    QTest::addColumn<int>("move");
    const char* names[] = {"First",  "Last",         "Next",         "Prior",       "SetRecNo",
                           "Locate", "GotoBookmark", "SetIndexName", "SetFiltered", "Append"};
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::addRow("%s", names[i]) << i;
}

// Every cursor move, index or filter change and Append posts the pending edit first; a record that
// cannot be posted stops the move.
void TstTable::cursorMovePostsPendingEdit()
{
    QFETCH(int, move);
    auto table = Numbered(3);
    table->AddIndex(QStringLiteral("I"), QStringLiteral("Codigo"), false);
    table->SetRecNo(2);
    const TBookmark bookmark = table->GetBookmark();
    table->Edit();
    table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(20);
    const std::function<void()> moves[] = {
        [&] { table->First(); },
        [&] { table->Last(); },
        [&] { table->Next(); },
        [&] { table->Prior(); },
        [&] { table->SetRecNo(1); },
        [&] { table->Locate(QStringLiteral("Codigo"), 3); },
        [&] { table->GotoBookmark(bookmark); },
        [&] { table->SetIndexName(QStringLiteral("I")); },
        [&] { table->SetFiltered(true); },
        [&] { table->Append(); },
    };
    moves[move]();
    // Row 1 is record 2, whose edited Valor 20 must be stored.
    QCOMPARE(table->ValueAt(1, 2), QVariant(20.0));
    // The posted change counts as pending.
    QVERIFY(table->ChangesPending());
    // After an Append this drops the new record; otherwise nothing is pending and the table stays
    // in Browse.
    table->Cancel();
    QCOMPARE(table->State(), TDataSetState::Browse);

    // A pending record that cannot be posted stops the move.
    TTable strict(Name);
    TField* nome = strict.AddField(Data(QStringLiteral("Nome"), TFieldType::String, 5, false, true));
    strict.CreateDataSet();
    strict.Append();
    nome->SetAsString(QStringLiteral("a"));
    strict.Post();
    strict.Append();
    // The new record has no Nome, so its post fails and First does not happen; the record stays in
    // Insert.
    QCOMPARE(ErrorOf<EDatabaseError>([&] { strict.First(); }),
             QStringLiteral("cdsTeste: Field 'Nome' must have a value"));
    QCOMPARE(strict.State(), TDataSetState::Insert);
}

void TstTable::deleteMovesCursor_data()
{
    // Rows give the record count, the RecNo deleted, the Codigo then expected as current, and the
    // RecNo expected after the delete.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("nextCode"); // 0: the table is empty afterwards
    QTest::addColumn<int>("nextRecNo");

    // Deleting the first record makes the next one first: record 2 at RecNo 1.
    QTest::addRow("first") << 5 << 1 << 2 << 1;
    QTest::addRow("middle") << 5 << 3 << 4 << 3;
    // Deleting the last record moves back to the new last: record 4 at RecNo 4.
    QTest::addRow("last: the new last one") << 5 << 5 << 4 << 4;
    QTest::addRow("only record") << 1 << 1 << 0 << 0;
}

// After a delete the cursor moves to the following record, or the new last one, or nowhere when
// the table is empty; each delete emits one DataChanged.
void TstTable::deleteMovesCursor()
{
    QFETCH(int, count);
    QFETCH(int, recNo);
    QFETCH(int, nextCode);
    QFETCH(int, nextRecNo);

    auto table = Numbered(count);
    QSignalSpy dataChanged(table.get(), &TTable::DataChanged);
    table->SetRecNo(recNo);
    table->Delete();
    QCOMPARE(table->RecordCount(), count - 1);
    QCOMPARE(table->RecNo(), nextRecNo);
    QCOMPARE(dataChanged.count(), 1);
    if (nextCode) {
        QCOMPARE(Current(*table), nextCode);
        QVERIFY(!table->Bof() && !table->Eof());
    } else {
        QVERIFY(table->Bof() && table->Eof());
        // With no record left, the fields read as null.
        QVERIFY(table->FieldByName(QStringLiteral("Codigo"))->IsNull());
    }
}

// Delete while inserting drops only the new record; while editing it drops both the edit and the
// record; a hidden current record can be deleted too.
void TstTable::deleteRules()
{
    auto table = Numbered(3);
    int afterPost = 0;
    table->AfterPost = [&](TTable*) { ++afterPost; };

    table->Append(); // Delete while inserting drops the new record
    table->Delete();
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(table->RecordCount(), 3);

    table->SetRecNo(2);
    table->Edit(); // Delete while editing drops the edit and the record
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("x"));
    table->Delete();
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(Codes(*table), (QList<int>{1, 3}));
    // The edit was not posted before the delete, so AfterPost was not called.
    QCOMPARE(afterPost, 0); // a deletion posts nothing
    QVERIFY(table->ChangesPending());

    // A hidden current record (reached by its bookmark) can be deleted too.
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    table->Locate(QStringLiteral("Codigo"), 1);
    const TBookmark first = table->GetBookmark();
    table->OnFilterRecord = [&](TTable*) { return valor->AsFloat() > 2; };
    // Only records with Valor above 2 stay visible: record 3 alone.
    table->SetFiltered(true);
    table->GotoBookmark(first);
    table->Delete();
    // Deleting hidden record 1 leaves the only visible record, 3, current.
    QCOMPARE(Current(*table), 3);
    table->SetFiltered(false);
    QCOMPARE(Codes(*table), QList<int>{3});
}

// Errors thrown by callbacks reach the caller, but a record already posted stays posted, and a
// failed filter switch changes nothing.
void TstTable::callbackErrors()
{
    auto table = std::make_unique<TTable>(Name);
    table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    TField* valor = table->AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    TField* dobro = table->AddField(Calculated(QStringLiteral("Dobro"), TFieldType::Float));
    bool calcFails = false;
    table->OnCalcFields = [&](TTable*) {
        if (calcFails)
            throw EConvertError(QStringLiteral("cálculo falhou"));
        dobro->SetAsFloat(valor->AsFloat() * 2);
    };
    int afterPost = 0;
    bool afterPostFails = false;
    table->AfterPost = [&](TTable*) {
        ++afterPost;
        if (afterPostFails)
            throw EInOutError(QStringLiteral("disco cheio"));
    };
    table->CreateDataSet();
    table->Append();
    valor->SetAsFloat(1);
    table->Post();
    QCOMPARE(afterPost, 1);

    // AfterPost fails: the record is posted all the same.
    afterPostFails = true;
    table->Edit();
    valor->SetAsFloat(2);
    QCOMPARE(ErrorOf([&] { table->Post(); }), QStringLiteral("disco cheio"));
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(table->ValueAt(0, 1), QVariant(2.0));
    QCOMPARE(dobro->AsFloat(), 4.0);
    afterPostFails = false;

    // The calculation fails: posted, derived values kept, AfterPost skipped.
    calcFails = true;
    afterPost = 0;
    table->Edit();
    valor->SetAsFloat(3);
    // The calculation throws after Valor 3 is stored: Dobro keeps its old 4, not 6, and AfterPost
    // is skipped.
    QCOMPARE(ErrorOf([&] { table->Post(); }), QStringLiteral("cálculo falhou"));
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(valor->AsFloat(), 3.0);
    QCOMPARE(dobro->AsFloat(), 4.0);
    QCOMPARE(afterPost, 0);
    // The stored change still counts as pending.
    QVERIFY(table->ChangesPending());
    calcFails = false;

    // The filter fails while being switched on: nothing changes.
    table->Append();
    valor->SetAsFloat(9);
    table->Post();
    // Only the record with Valor 9 throws; the first record, with Valor 3, is answered first
    // without error.
    table->OnFilterRecord = [&](TTable*) -> bool {
        if (valor->AsFloat() > 5)
            throw EConvertError(QStringLiteral("filtro falhou"));
        return false;
    };
    QCOMPARE(ErrorOf([&] { table->SetFiltered(true); }), QStringLiteral("filtro falhou"));
    // The failed switch leaves the filter off and both records visible.
    QVERIFY(!table->Filtered());
    QCOMPARE(table->RecordCount(), 2);
    QCOMPARE(table->State(), TDataSetState::Browse);
}

void TstTable::callbacksCannotRestructure_data()
{
    // In one half of the rows the operation runs from the filter, in the other from the
    // calculation of a post: six operations each, twelve rows.
    QTest::addColumn<bool>("inFilter"); // otherwise in the calculation of a posted record
    QTest::addColumn<int>("operation");

    const char* names[] = {"Delete", "Next", "Edit", "Append", "Close", "SetFiltered"};
    for (const bool inFilter : {false, true})
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::addRow("%s from the %s", names[i], inFilter ? "filter" : "calculation") << inFilter << i;
}

// Operations that move the cursor or change the table's structure are refused from inside
// OnCalcFields or OnFilterRecord; afterwards the table is active, in Browse, with three records
// and record 1 current.
void TstTable::callbacksCannotRestructure()
{
    QFETCH(bool, inFilter);
    QFETCH(int, operation);

    TTable table(Name);
    table.AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    TField* valor = table.AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    TField* dobro = table.AddField(Calculated(QStringLiteral("Dobro"), TFieldType::Float));
    table.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        table.Append();
        valor->SetAsFloat(i);
        table.Post();
    }
    const std::function<void()> operations[] = {
        [&] { table.Delete(); }, [&] { table.Next(); },  [&] { table.Edit(); },
        [&] { table.Append(); }, [&] { table.Close(); }, [&] { table.SetFiltered(true); },
    };
    // Runs the row's operation from whichever callback calls it.
    const auto callback = [&](TTable*) { operations[operation](); };
    table.OnCalcFields = [&](TTable* sender) {
        dobro->SetAsFloat(valor->AsFloat() * 2);
        // Dobro is still computed, but only the calculation case runs the operation from here.
        if (!inFilter)
            callback(sender);
    };
    table.OnFilterRecord = [&](TTable* sender) {
        callback(sender);
        return true;
    };

    const QString message =
        QStringLiteral("cdsTeste: Cannot perform this operation while a record is being calculated or filtered");
    // Record 1 is made current so that a refused cursor move can be seen to leave it there.
    table.First();
    if (inFilter) {
        QCOMPARE(ErrorOf<EDatabaseError>([&] { table.SetFiltered(true); }), message);
        // The refusal inside the filter leaves the filter off.
        QVERIFY(!table.Filtered());
    } else {
        table.Edit();
        valor->SetAsFloat(10);
        QCOMPARE(ErrorOf<EDatabaseError>([&] { table.Post(); }), message);
        // The calculation runs after the record is stored, so Valor 10 is in the table although
        // Post threw.
        QCOMPARE(table.ValueAt(0, 1), QVariant(10.0)); // the post itself went through
    }
    QVERIFY(table.Active());
    QCOMPARE(table.State(), TDataSetState::Browse);
    QCOMPARE(table.RecordCount(), 3);
    QCOMPARE(Current(table), 1);
}

// Checks which change raises which signal: CurrentChanged with the 0-based row, StateChanged on
// Edit and Post, RecordChanged for an edit in place, DataChanged for appends, reorders, filtering
// and deletion.
void TstTable::viewSignals()
{
    auto table = Numbered(3);
    QSignalSpy data(table.get(), &TTable::DataChanged);
    QSignalSpy record(table.get(), &TTable::RecordChanged);
    QSignalSpy current(table.get(), &TTable::CurrentChanged);
    QSignalSpy state(table.get(), &TTable::StateChanged);

    table->First();
    QCOMPARE(current.count(), 1);
    // The row in CurrentChanged counts from 0, so First reports 0.
    QCOMPARE(current.last().at(0).toInt(), 0);
    table->Next();
    QCOMPARE(current.last().at(0).toInt(), 1);

    table->Edit();
    QCOMPARE(state.count(), 1);
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("novo"));
    table->Post();
    // Edit and Post each change the state: two signals.
    QCOMPARE(state.count(), 2);
    QCOMPARE(record.count(), 1);
    QCOMPARE(record.last().at(0).toInt(), 1);
    // An edit that leaves the rows in place emits RecordChanged for row 1 but no DataChanged.
    QCOMPARE(data.count(), 0);

    Add(*table, QStringLiteral("quarto"), 4);
    QCOMPARE(data.count(), 1);
    // The appended record 4 is current at row 3.
    QCOMPARE(current.last().at(0).toInt(), 3);

    table->AddIndex(QStringLiteral("Desc"), QStringLiteral("Codigo"), true);
    table->SetIndexName(QStringLiteral("Desc"));
    QCOMPARE(data.count(), 2);
    // In descending Codigo order record 4 comes first, and the cursor's row follows it to 0.
    QCOMPARE(current.last().at(0).toInt(), 0); // record 4 leads the descending order

    table->OnFilterRecord = [](TTable*) { return true; };
    table->SetFiltered(true);
    QCOMPARE(data.count(), 3);
    table->Delete();
    QCOMPARE(data.count(), 4);
}

// DisableControls nests: each call needs its own EnableControls; while disabled no signal is
// emitted, and the last enable emits one DataChanged, CurrentChanged and StateChanged.
void TstTable::disableControls()
{
    auto table = Numbered(3);
    QSignalSpy data(table.get(), &TTable::DataChanged);
    QSignalSpy record(table.get(), &TTable::RecordChanged);
    QSignalSpy current(table.get(), &TTable::CurrentChanged);
    QSignalSpy state(table.get(), &TTable::StateChanged);
    // Counts signals of every kind, so one check covers them all.
    const auto total = [&] { return data.count() + record.count() + current.count() + state.count(); };

    table->DisableControls();
    table->DisableControls();
    QVERIFY(table->ControlsDisabled());
    table->First();
    Add(*table, QStringLiteral("x"), 9);
    table->Edit();
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("y"));
    table->Post();
    table->Delete();
    table->Last();
    QCOMPARE(total(), 0);

    table->EnableControls();
    // One enable after two disables still leaves signals off.
    QVERIFY(table->ControlsDisabled());
    QCOMPARE(total(), 0);
    table->EnableControls();
    QVERIFY(!table->ControlsDisabled());
    // Only a summary is sent on re-enabling, not the changes made meanwhile; RecordChanged is not
    // part of it.
    QCOMPARE(data.count(), 1);
    QCOMPARE(current.count(), 1);
    // CurrentChanged reports the current row, RecNo minus one.
    QCOMPARE(current.last().at(0).toInt(), table->RecNo() - 1);
    QCOMPARE(state.count(), 1);
    QCOMPARE(record.count(), 0);

    table->EnableControls(); // one too many: no effect, no signal
    QVERIFY(!table->ControlsDisabled());
    // The extra EnableControls adds nothing to the three signals from the final enable.
    QCOMPARE(total(), 3);
    table->First();
    // With signals on again, a cursor move reports itself at once.
    QCOMPARE(current.count(), 2);
}

QTEST_GUILESS_MAIN(TstTable)
#include "tst_table.moc"
