// Tables and their files: what a save writes and an open reads back, what a
// broken or foreign file gives, when closing writes, deletions reaching the
// file late, saves that fail, and saves killed half-way.

#include "core/DateTime.h"
#include "core/Errors.h"
#include "data/Table.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TableChecks.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

// Runs TTable's file persistence as a Qt Test suite. Each slot builds tables through MakeTable or
// MakeKillTable and gets files either from the table itself or by hand through Header, WithRows
// and FileWith. It then reopens them in a fresh table and checks records, file bytes and folder
// entries. init gives each test function and each data row a new temporary folder, so File() names
// a path no earlier case has touched. Failures go through ErrorOf, whose message text is compared
// exactly. When main gets --save-loop and a path, the same executable runs SaveLoop instead, as
// the child that saveKilledAtRandomMoments kills.
Q_DECLARE_METATYPE(TFieldType)

namespace {

// The table name; every expected error message starts with it followed by a colon.
const QString Name = QStringLiteral("cdsTeste");
// The single message Open gives for every malformed, foreign or cut file, and also for a missing
// file or a folder in its place, as openErrors_data and truncatedFiles expect.
const QString Missing = QStringLiteral("cdsTeste: Missing data provider or data packet.");

// Shorthand for a stored (Data kind) field; size, readOnly and required default to 0, false and
// false.
TFieldDef Data(const QString& name, TFieldType type, int size = 0, bool readOnly = false, bool required = false)
{
    return TFieldDef{name, type, size, readOnly, required, TFieldKind::Data};
}

// Codigo AutoInc, Nome String(10), Valor Float, Ativo Boolean, Qtd Smallint,
// Quando DateTime, and Dobro, calculated as twice Valor.
std::unique_ptr<TTable> MakeTable(const QString& fileName)
{
    // Field order matters: Codes reads column 0 as Codigo, and Header lists the stored fields in
    // this same order.
    auto table = std::make_unique<TTable>(Name);
    table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    TField* nome = table->AddField(Data(QStringLiteral("Nome"), TFieldType::String, 10, false, true));
    TField* valor = table->AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    table->AddField(Data(QStringLiteral("Ativo"), TFieldType::Boolean));
    table->AddField(Data(QStringLiteral("Qtd"), TFieldType::Smallint));
    table->AddField(Data(QStringLiteral("Quando"), TFieldType::DateTime));
    TField* dobro =
        table->AddField(TFieldDef{QStringLiteral("Dobro"), TFieldType::Float, 0, false, false, TFieldKind::Calculated});
    // Both flags are passed as true. fileShape finds the index stored with descending true, and
    // the tests that want insertion order clear it with SetIndexName(QString()), so it is in use
    // on these tables.
    table->AddIndex(QStringLiteral("PorValor"), QStringLiteral("Valor"), true, true);
    // Dobro is set only when Valor is not null, so a null Valor leaves Dobro unset; with Valor
    // 9.5, Dobro reads 19.0.
    table->OnCalcFields = [valor, dobro](TTable*) {
        if (!valor->IsNull())
            dobro->SetAsFloat(valor->AsFloat() * 2);
    };
    (void)nome;
    // This is the path every later Open, SaveToFile and Close of the table uses; failedSave and
    // failedCloseKeepsTableOpen change it on a table that is already open.
    table->SetFileName(fileName);
    return table;
}

void Add(TTable& table, const QString& nome, double valor)
{
    // By the time Add returns, the new record is current and Codigo already holds its
    // auto-increment value, which autoIncrementOnOpen and openAppliesTheTablesDefinitions read
    // right after.
    table.Append();
    table.FieldByName(QStringLiteral("Nome"))->SetAsString(nome);
    table.FieldByName(QStringLiteral("Valor"))->SetAsFloat(valor);
    table.Post();
}

// Walks ValueAt row by row until an invalid QVariant, which marks the end; column 0 is Codigo.
// Rows follow the current index and filter, so with PorValor active and a filter the list can come
// out as {3, 1, 2}.
QList<int> Codes(const TTable& table)
{
    QList<int> codes;
    for (int row = 0; table.ValueAt(row, 0).isValid(); ++row)
        codes.append(table.ValueAt(row, 0).toInt());
    return codes;
}

// Returns a marker instead of failing when the path cannot be opened, so a comparison with
// expected bytes simply does not match.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

using testsupport::WriteBytes;

// Every name in the folder, hidden ones included, sorted by name, so two listings are equal only
// if nothing was added, removed or left behind.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The header of a hand-written file for MakeTable's fields.
QByteArray Header(const QByteArray& fields = QByteArray())
{
    // MakeTable's six stored fields in its order; Dobro is calculated and is not part of a file.
    const QByteArray standard = R"([{"name":"Codigo","type":"AutoInc","size":0,"readOnly":true,"required":false},
{"name":"Nome","type":"String","size":10,"readOnly":false,"required":true},
{"name":"Valor","type":"Float","size":0,"readOnly":false,"required":false},
{"name":"Ativo","type":"Boolean","size":0,"readOnly":false,"required":false},
{"name":"Qtd","type":"Smallint","size":0,"readOnly":false,"required":false},
{"name":"Quando","type":"DateTime","size":0,"readOnly":false,"required":false}])";
    // The result stops after autoIncrement 3 and its comma. A caller must append a rows member and
    // the closing brace (as WithRows does) or chop the comma (as the "no rows" case does).
    return R"({"format":"Pulsim.Table","version":1,"table":"cdsTeste","fields":)" +
           (fields.isEmpty() ? standard : fields) + R"(,"indexes":[],"autoIncrement":3,)";
}

// For example, WithRows("[]") is a complete file with no records and autoIncrement 3.
QByteArray WithRows(const QByteArray& rows)
{
    return Header() + R"("rows":)" + rows + "}";
}

// ---- The save loop the kill test runs in a child process ----

constexpr int KillBaseRecords = 20000;

// Neither an index nor a calculated field is added. Codigo is column 0 and Geracao column 1.
std::unique_ptr<TTable> MakeKillTable(const QString& fileName)
{
    auto table = std::make_unique<TTable>(QStringLiteral("cdsAcessos"));
    table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    table->AddField(Data(QStringLiteral("Geracao"), TFieldType::Integer));
    table->AddField(Data(QStringLiteral("Texto"), TFieldType::String, 40));
    table->AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    table->SetFileName(fileName);
    return table;
}

// Every save moves the table to the next generation: the first and the last
// record carry its number and one record is added, so a complete file of
// generation g holds KillBaseRecords + g records with g at both ends.
int SaveLoop(const QString& fileName)
{
    // Open reads whatever the previous killed child left, and generation resumes from the first
    // record's Geracao, so the count carries on across rounds.
    auto table = MakeKillTable(fileName);
    table->Open();
    TField* geracao = table->FieldByName(QStringLiteral("Geracao"));
    int generation = geracao->AsInteger();
    // The loop has no exit; the child ends only when the parent kills it, and the int return is
    // never reached.
    for (bool first = true;; first = false) {
        ++generation;
        // Rewriting the first record on every pass makes the first and last records of a complete
        // file both carry the generation, which the parent compares.
        table->First();
        table->Edit();
        geracao->SetAsInteger(generation);
        table->Post();
        // One more record per save, so generation g means KillBaseRecords + g records; for example
        // 20003 after the third save.
        table->Append();
        geracao->SetAsInteger(generation);
        // Quotes and non-ASCII text make every save go through string escaping.
        table->FieldByName(QStringLiteral("Texto"))->SetAsString(QStringLiteral("geração %1 \"ok\"").arg(generation));
        table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(generation / 3.0);
        table->Post();
        // This is the save the parent interrupts at random moments.
        table->SaveToFile();
        // The ready line is written only after this child's first save has finished, so the
        // parent's waitForReadyRead means at least one full save has happened.
        if (first) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

} // namespace

// One slot per behaviour; each _data slot feeds the slot of the same name one row at a time.
class TstTableFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTrip_data();
    void roundTrip();
    void fileShape();
    void openAppliesTheTablesDefinitions();
    void fieldsTheTableDoesNotDefineAreKept_data();
    void fieldsTheTableDoesNotDefineAreKept();
    void openErrors_data();
    void openErrors();
    void truncatedFiles();
    void autoIncrementOnOpen_data();
    void autoIncrementOnOpen();
    void autoIncrementSurvivesReopen();
    void deferredDeletion();
    void closeWrites_data();
    void closeWrites();
    void closeCancelsEdit();
    void reopening();
    void failedSave_data();
    void failedSave();
    void failedCloseKeepsTableOpen();
    void saveKilledAtRandomMoments();

private:
    // init recreates it before each test function and each data row; destroying the previous
    // QTemporaryDir removes its folder and anything a test left there.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A path inside the current temporary folder; the default name is the table file most tests
    // use.
    QString File(const QString& name = QStringLiteral("Teste.cds")) const { return m_dir->filePath(name); }
};

void TstTableFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstTableFile::roundTrip_data()
{
    QTest::addColumn<TFieldType>("type");
    QTest::addColumn<QVariant>("value");

    const auto add = [](const char* name, TFieldType type, const QVariant& value) {
        QTest::addRow("%s", name) << type << value;
    };
    add("integer zero", TFieldType::Integer, 0);
    // INT_MIN and INT_MAX check that Integer keeps its full 32-bit range through the text file.
    add("integer lowest", TFieldType::Integer, INT_MIN);
    add("integer highest", TFieldType::Integer, INT_MAX);
    // The Smallint bounds; openErrors shows that 40000 is refused on read.
    add("smallint lowest", TFieldType::Smallint, -32768);
    add("smallint highest", TFieldType::Smallint, 32767);
    // Values that need 17 significant digits, subnormals, DBL_MAX and negative zero. SameBits
    // compares exactly, so each must come back with the same bits, and -0.0 must not return as
    // 0.0.
    add("float one tenth", TFieldType::Float, 0.1);
    add("float one third", TFieldType::Float, 1.0 / 3.0);
    add("float sum with a rounding error", TFieldType::Float, 0.1 + 0.2);
    add("float tiny", TFieldType::Float, 1e-300);
    add("float subnormal", TFieldType::Float, 5e-324);
    add("float largest", TFieldType::Float, DBL_MAX);
    add("float negative zero", TFieldType::Float, -0.0);
    add("float beyond 2^53", TFieldType::Float, 123456789012345678.0);
    add("float negative small", TFieldType::Float, -2.5e-8);
    add("money", TFieldType::Float, 1234.5678);
    // Date, time and date-time values are set as doubles, so they get the same exact-bits check as
    // floats.
    add("date-time with a fraction", TFieldType::DateTime, 45453.512345678901);
    add("date-time year 1", TFieldType::DateTime, -693593.0);
    add("date-time a breath before midnight", TFieldType::DateTime, 2958465.9999999);
    add("date", TFieldType::Date, 45000.0);
    add("time", TFieldType::Time, 0.99999999999);
    add("true", TFieldType::Boolean, true);
    add("false", TFieldType::Boolean, false);
    add("plain string", TFieldType::String, QStringLiteral("simples"));
    add("unicode", TFieldType::String, QStringLiteral("ação Ünïcödé 日本語 😀 ж"));
    // Strings that need escaping in JSON: quotes, backslashes, a literal backslash-u sequence that
    // must stay plain text, and control characters.
    add("quotes and apostrophes", TFieldType::String, QStringLiteral("a\"b'c\"\""));
    add("backslashes and slashes", TFieldType::String, QStringLiteral("C:\\Dados\\x\\ / \\u0041"));
    add("control characters", TFieldType::String, QString::fromUtf8("\x01\t\n\r\b\f\x1f\x7f end"));
    // U+2028 and U+2029 must come back as the same characters.
    add("line and paragraph separators", TFieldType::String, QStringLiteral("a\u2028b\u2029c"));
    // A high surrogate with no low half cannot be encoded as UTF-8, and an embedded NUL must not
    // end the string early; both must still read back with the same bits.
    add("lone surrogate", TFieldType::String, QString(QString(QChar(0xD83D)) + QStringLiteral("x")));
    add("nul character", TFieldType::String, QString(QString(QChar(0)) + QStringLiteral("z")));
}

void TstTableFile::roundTrip()
{
    QFETCH(TFieldType, type);
    QFETCH(QVariant, value);

    // Builds the same two-field table for writer and reader, so the value is read by a table that
    // never held it in memory.
    const auto make = [&] {
        auto table = std::make_unique<TTable>(Name);
        table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
        table->AddField(Data(QStringLiteral("X"), type));
        table->SetFileName(File());
        return table;
    };
    auto writer = make();
    // CreateDataSet starts an empty, open table without reading the file.
    writer->CreateDataSet();
    writer->Append();
    writer->Fields(1)->SetValue(value);
    writer->Post();
    // X stays null in the second record, so the read must keep a null apart from the value beside
    // it.
    writer->Append(); // and a null beside it
    writer->Post();
    // The appended null record is still current after Post, so its field reads as an invalid
    // QVariant.
    QVERIFY(SameBits(writer->Fields(1)->Value(), QVariant())); // (the null one is current)
    // Close writes the pending records; no SaveToFile call is needed.
    writer->Close();

    auto reader = make();
    reader->Open();
    QCOMPARE(reader->RecordCount(), 2);
    QVERIFY2(SameBits(reader->ValueAt(0, 1), value),
             qPrintable(QStringLiteral("read back %1").arg(reader->ValueAt(0, 1).toString())));
    QVERIFY(!reader->ValueAt(1, 1).isValid());
    // A table just opened matches its file, so nothing is pending.
    QVERIFY(!reader->ChangesPending());
}

void TstTableFile::fileShape()
{
    auto table = MakeTable(File());
    // An index added after MakeTable with false as the third argument; the file's indexes list
    // below still holds only PorValor.
    table->AddIndex(QStringLiteral("SoNestaSessao"), QStringLiteral("Nome"), false); // not stored
    table->CreateDataSet();
    Add(*table, QStringLiteral("ana \"a\""), 0.1);
    Add(*table, QStringLiteral("bia"), 2.5);
    table->Close();

    const QByteArray bytes = ReadAll(File());
    // Checks the writer's exact text: Valor 0.1 is written as 0.1 rather than at 17 digits, and
    // Ativo, Qtd and Quando are null because Add never sets them.
    QVERIFY(bytes.contains("[1,\"ana \\\"a\\\"\",0.1,null,null,null]")); // shortest round-trip numbers
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(bytes, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError); // valid JSON to any reader
    QCOMPARE(root.value(QStringLiteral("format")).toString(), QStringLiteral("Pulsim.Table"));
    QCOMPARE(root.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(root.value(QStringLiteral("table")).toString(), Name);
    // Two records got Codigo 1 and 2, so the stored autoIncrement 3 is the next value to give.
    QCOMPARE(root.value(QStringLiteral("autoIncrement")).toInt(), 3);

    const QJsonArray fields = root.value(QStringLiteral("fields")).toArray();
    QStringList names;
    for (const QJsonValue& field : fields)
        names.append(field.toObject().value(QStringLiteral("name")).toString());
    QCOMPARE(names, (QStringList{"Codigo", "Nome", "Valor", "Ativo", "Qtd", "Quando"})); // no calculated field
    const QJsonObject nome = fields.at(1).toObject();
    QCOMPARE(nome.value(QStringLiteral("type")).toString(), QStringLiteral("String"));
    QCOMPARE(nome.value(QStringLiteral("size")).toInt(), 10);
    QCOMPARE(nome.value(QStringLiteral("required")).toBool(), true);
    QCOMPARE(fields.at(0).toObject().value(QStringLiteral("readOnly")).toBool(), true);
    QCOMPARE(fields.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("AutoInc"));

    const QJsonArray indexes = root.value(QStringLiteral("indexes")).toArray();
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(indexes.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("PorValor"));
    QCOMPARE(indexes.at(0).toObject().value(QStringLiteral("field")).toString(), QStringLiteral("Valor"));
    QCOMPARE(indexes.at(0).toObject().value(QStringLiteral("descending")).toBool(), true);

    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("bia"));
    QCOMPARE(rows.at(1).toArray().at(2).toDouble(), 2.5);
    // Ativo was never set by Add, so it is stored as JSON null.
    QVERIFY(rows.at(1).toArray().at(3).isNull());
}

void TstTableFile::openAppliesTheTablesDefinitions()
{
    // A hand-edited file: rows before the fields, an extra field the table
    // does not have, a larger size for Nome, fields in another order, a
    // different index list. The table's own definitions win.
    QVERIFY(WriteBytes(File(), R"({"rows":[
[1,"ana",["extra",{"a":1}],true,1,3.5,null],
[2,"bia-bia-bia-bia",null,false,2,1.5,45000.5],
[3,"cris",7,null,3,9.5,null],
[4,"dani",8,null,4,0.5,null]],
"table":"outroNome","autoIncrement":5,"format":"Pulsim.Table","version":1,
"indexes":[{"name":"x","field":"Nome","descending":false}],
"fields":[{"name":"Codigo","type":"AutoInc","size":0,"readOnly":true,"required":false},
{"name":"Nome","type":"String","size":50,"readOnly":false,"required":true},
{"name":"Extra","type":"Blob","size":0,"readOnly":false,"required":false},
{"name":"Ativo","type":"Boolean","size":0,"readOnly":false,"required":false},
{"name":"Qtd","type":"Smallint","size":0,"readOnly":false,"required":false},
{"name":"Valor","type":"Float","size":0,"readOnly":false,"required":false},
{"name":"Quando","type":"DateTime","size":0,"readOnly":false,"required":false}]})"));

    auto table = MakeTable(File());
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    // Set before Open. The expected order {3, 1, 2} shows the open applies the table's descending
    // PorValor, not the file's index x.
    table->SetIndexName(QStringLiteral("PorValor")); // chosen before the open, applied by it
    // Keeps Valor above 1, which drops Codigo 4 with Valor 0.5.
    table->OnFilterRecord = [valor](TTable*) { return valor->AsFloat() > 1; };
    table->SetFiltered(true);
    table->Open();

    QCOMPARE(table->State(), TDataSetState::Browse);
    QVERIFY(!table->ChangesPending());
    QCOMPARE(Codes(*table), (QList<int>{3, 1, 2})); // Valor descending, 4 filtered out
    QVERIFY(table->Bof());
    QCOMPARE(table->RecNo(), 1);
    QCOMPARE(table->FieldByName(QStringLiteral("Codigo"))->AsInteger(), 3);
    // Codigo 3 has Valor 9.5, so Dobro is already 19.0 right after Open.
    QCOMPARE(table->FieldByName(QStringLiteral("Dobro"))->AsFloat(), 19.0); // calculated on load
    table->SetFiltered(false);
    table->Locate(QStringLiteral("Codigo"), 2);
    QCOMPARE(table->FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("bia-bia-bi")); // cut to 10
    QCOMPARE(table->FieldByName(QStringLiteral("Quando"))->AsDateTime(), 45000.5);
    QCOMPARE(table->FieldByName(QStringLiteral("Ativo"))->AsBoolean(), false);
    QCOMPARE(table->FieldByName(QStringLiteral("Qtd"))->AsInteger(), 2);

    // Saved again in the table's own shape.
    Add(*table, QStringLiteral("eva"), 1);
    // The file's autoIncrement 5 gives the new record Codigo 5.
    QCOMPARE(table->FieldByName(QStringLiteral("Codigo"))->AsInteger(), 5);
    table->Close();
    const QJsonObject root = QJsonDocument::fromJson(ReadAll(File())).object();
    // The table's own name is written, not the file's outroNome.
    QCOMPARE(root.value(QStringLiteral("table")).toString(), Name);
    // The table's six fields and the file's extra one, kept after Nome.
    QCOMPARE(root.value(QStringLiteral("fields")).toArray().size(), 7);
    // Nome is written with the table's size 10, not the file's 50.
    QCOMPARE(root.value(QStringLiteral("fields")).toArray().at(1).toObject().value(QStringLiteral("size")).toInt(), 10);
    QCOMPARE(root.value(QStringLiteral("fields")).toArray().at(2).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Extra"));
}

namespace {

// The definitions of MakeTable's stored fields and of two fields it does not
// have, as a newer version or a person might write them.
const QMap<QString, QByteArray>& Definitions()
{
    // Obs carries a member the table does not know, and Cor uses other spacing and leaves members
    // out, so keeping either one unchanged is visible in a comparison.
    static const QMap<QString, QByteArray> definitions{
        {"Codigo", R"({"name":"Codigo","type":"AutoInc","size":0,"readOnly":true,"required":false})"},
        {"Nome", R"({"name":"Nome","type":"String","size":10,"readOnly":false,"required":true})"},
        {"Valor", R"({"name":"Valor","type":"Float","size":0,"readOnly":false,"required":false})"},
        {"Ativo", R"({"name":"Ativo","type":"Boolean","size":0,"readOnly":false,"required":false})"},
        {"Qtd", R"({"name":"Qtd","type":"Smallint","size":0,"readOnly":false,"required":false})"},
        {"Quando", R"({"name":"Quando","type":"DateTime","size":0,"readOnly":false,"required":false})"},
        {"Obs", R"({"name":"Obs","type":"Memo","size":0,"readOnly":false,"required":false,"linhas":3})"},
        {"Cor", R"({"name": "Cor", "type": "Color", "size": 0})"},
    };
    return definitions;
}

// Row `r` (1 to 3) of a file: each field's value as the file writes it.
QByteArray CellOf(const QString& field, int r)
{
    if (field == QLatin1String("Codigo"))
        return QByteArray::number(r);
    if (field == QLatin1String("Nome"))
        return QByteArrayList{"\"ana\"", "\"bia\"", "\"cris\""}.at(r - 1);
    if (field == QLatin1String("Valor"))
        return QByteArray::number(r) + ".5";
    // Obs holds an escaped newline, a null and a nested object with 2.50, which must keep its
    // written form in the raw bytes.
    if (field == QLatin1String("Obs"))
        return QByteArrayList{R"("linha\nnova, ação")", "null", R"({"a": [1, 2.50]})"}.at(r - 1);
    // Cor includes a number in exponent form, 1e3.
    if (field == QLatin1String("Cor"))
        return QByteArrayList{"255", "-1", "1e3"}.at(r - 1);
    // Ativo, Qtd and Quando stay null in every row.
    return "null";
}

// Builds a file whose field list and every row follow `order`, with rows placed before fields when
// rowsFirst is set; autoIncrement 4 follows the three rows.
QByteArray FileWith(const QStringList& order, bool rowsFirst)
{
    QByteArrayList definitions, rows;
    for (const QString& field : order)
        definitions.append(Definitions().value(field));
    for (int r = 1; r <= 3; ++r) {
        QByteArrayList cells;
        for (const QString& field : order)
            cells.append(CellOf(field, r));
        rows.append("[" + cells.join(",") + "]");
    }
    const QByteArray fields = "\"fields\":[" + definitions.join(",\n") + "]";
    const QByteArray data = "\"rows\":[" + rows.join(",\n") + "]";
    const QByteArray header =
        R"("format":"Pulsim.Table","version":1,"table":"cdsTeste","indexes":[],"autoIncrement":4)";
    return "{" + header + "," + (rowsFirst ? data + "," + fields : fields + "," + data) + "}";
}

} // namespace

void TstTableFile::fieldsTheTableDoesNotDefineAreKept_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("rowsFirst");
    const QStringList known{"Codigo", "Nome", "Valor", "Ativo", "Qtd", "Quando"};
    // Inserts the extras one after another, so each position counts the extras already inserted;
    // {{3, Obs}, {4, Cor}} puts Obs at index 3 and Cor right after it.
    const auto with = [&](std::initializer_list<std::pair<int, QString>> extras) {
        QStringList order = known;
        for (const auto& [position, name] : extras)
            order.insert(position, name);
        return order;
    };
    QTest::addRow("between two known ones") << with({{2, "Obs"}}) << false;
    QTest::addRow("before every known one") << with({{0, "Obs"}}) << false;
    // Position 6 is one past the six known names, so Obs ends the list.
    QTest::addRow("after the last one") << with({{6, "Obs"}}) << false;
    QTest::addRow("two side by side") << with({{3, "Obs"}, {4, "Cor"}}) << false;
    QTest::addRow("two apart, rows before the fields") << with({{1, "Cor"}, {4, "Obs"}}) << true;
}

void TstTableFile::fieldsTheTableDoesNotDefineAreKept()
{
    QFETCH(QStringList, order);
    QFETCH(bool, rowsFirst);
    const QByteArray original = FileWith(order, rowsFirst);
    QVERIFY(WriteBytes(File(), original));

    // Edited and saved twice, with a record appended by the program.
    {
        // First session: Valor of Codigo 2 changes, then an explicit save and a close.
        auto table = MakeTable(File());
        table->Open();
        QVERIFY(table->Locate(QStringLiteral("Codigo"), 2));
        table->Edit();
        table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(9);
        table->Post();
        table->SaveToFile();
        table->Close();
    }
    {
        // Second session opens the file the first one rewrote, so the extras must survive a file
        // this table wrote, not only the hand-written one.
        auto table = MakeTable(File());
        table->Open();
        QVERIFY(table->Locate(QStringLiteral("Codigo"), 3));
        table->Edit();
        table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("zeca"));
        table->Post();
        Add(*table, QStringLiteral("novo"), 4.5);
        table->Close();
    }

    const QByteArray saved = ReadAll(File());
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(saved, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray fields = root.value(QStringLiteral("fields")).toArray();
    QStringList names;
    for (const QJsonValue& field : fields)
        names.append(field.toObject().value(QStringLiteral("name")).toString());
    QCOMPARE(names, order); // each in its place

    const QJsonObject before = QJsonDocument::fromJson(original).object();
    const QJsonArray oldRows = before.value(QStringLiteral("rows")).toArray();
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 4);
    for (const QString& extra : {QStringLiteral("Obs"), QStringLiteral("Cor")}) {
        const qsizetype column = order.indexOf(extra);
        if (column < 0)
            continue;
        // Its definition as it was, members the table does not know included.
        QCOMPARE(fields.at(column), before.value(QStringLiteral("fields")).toArray().at(column));
        // Every row's value as it was, written as the file wrote it; null for
        // the record the program appended.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rows.at(r).toArray().at(column), oldRows.at(r).toArray().at(column));
        // The appended record, Codigo 4, has no value for columns the table does not define.
        QVERIFY(rows.at(3).toArray().at(column).isNull());
    }
    // The raw bytes must keep 2.50 and the spacing inside Obs's object, which the parsed
    // comparison above cannot see.
    if (order.contains(QStringLiteral("Obs")))
        QVERIFY2(saved.contains(R"({"a": [1, 2.50]})"), saved.constData());

    // And the table's own values as edited.
    auto table = MakeTable(File());
    table->Open();
    QVERIFY(table->Locate(QStringLiteral("Codigo"), 2));
    QCOMPARE(table->FieldByName(QStringLiteral("Valor"))->AsFloat(), 9.0);
    QVERIFY(table->Locate(QStringLiteral("Codigo"), 3));
    QCOMPARE(table->FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("zeca"));
    QCOMPARE(table->RecordCount(), 4);
}

void TstTableFile::openErrors_data()
{
    QTest::addColumn<int>("kind"); // 0: a file with these bytes, 1: no file, 2: a folder
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // One well-formed row; many cases below damage it in a single way.
    const QByteArray valid = WithRows(R"([[1,"ana",1.5,true,7,45000.25]])");
    const auto bad = [&](const char* name, const QByteArray& content) {
        QTest::addRow("%s", name) << 0 << content << Missing;
    };

    QTest::addRow("no file") << 1 << QByteArray() << Missing;
    QTest::addRow("a folder in its place") << 2 << QByteArray() << Missing;
    bad("empty file", "");
    bad("only blanks", "  \n\t ");
    bad("not JSON", "Acessos do mês");
    bad("JSON array", "[]");
    bad("JSON string", "\"Pulsim.Table\"");
    bad("another program's JSON", R"({"name":"pulsim","fields":[{"name":"Codigo","type":"AutoInc"}],"rows":[]})");
    bad("another format", QByteArray(valid).replace("Pulsim.Table", "Other.Table"));
    bad("a later version", WithRows("[]").replace("\"version\":1", "\"version\":2"));
    bad("no version", WithRows("[]").replace("\"version\":1,", ""));
    // Header ends with a comma; chopping it and closing the object gives a file with no rows
    // member.
    bad("no rows", Header().chopped(1) + "}");
    bad("no fields", R"({"format":"Pulsim.Table","version":1,"rows":[]})");
    bad("fields not a list", R"({"format":"Pulsim.Table","version":1,"fields":{},"rows":[]})");
    bad("field without a type", R"({"format":"Pulsim.Table","version":1,"fields":[{"name":"Codigo"}],"rows":[]})");
    bad("rows not a list", WithRows("{}"));
    bad("row not a list", WithRows(R"([{"Codigo":1}])"));
    bad("row with too few values", WithRows(R"([[1,"ana",1.5,true,7]])"));
    bad("row with too many values", WithRows(R"([[1,"ana",1.5,true,7,45000.25,0]])"));
    bad("text in a Float field", WithRows(R"([[1,"ana","1.5",true,7,45000.25]])"));
    bad("number in a String field", WithRows(R"([[1,12,1.5,true,7,45000.25]])"));
    bad("number in a Boolean field", WithRows(R"([[1,"ana",1.5,1,7,45000.25]])"));
    bad("fraction in an integer field", WithRows(R"([[1.5,"ana",1.5,true,7,45000.25]])"));
    // 40000 is above the Smallint maximum of 32767.
    bad("smallint out of its range", WithRows(R"([[1,"ana",1.5,true,40000,45000.25]])"));
    // 4294967296 is 2^32, too large for a 32-bit integer.
    bad("integer beyond 32 bits", WithRows(R"([[4294967296,"ana",1.5,true,7,45000.25]])"));
    bad("NaN", WithRows(R"([[1,"ana",NaN,true,7,45000.25]])"));
    bad("number too large for a double", WithRows(R"([[1,"ana",1e999,true,7,45000.25]])"));
    bad("number with a leading zero", WithRows(R"([[1,"ana",01.5,true,7,45000.25]])"));
    bad("number with a bare point", WithRows(R"([[1,"ana",1.,true,7,45000.25]])"));
    // Each of these malformed byte sequences must be refused with the same message as any other
    // bad file.
    bad("invalid UTF-8", WithRows("[[1,\"a\xC3\x28\",1.5,true,7,45000.25]]"));
    bad("overlong UTF-8", WithRows("[[1,\"a\xC0\xAF\",1.5,true,7,45000.25]]"));
    bad("UTF-8 encoded surrogate", WithRows("[[1,\"a\xED\xA0\x80\",1.5,true,7,45000.25]]"));
    bad("raw control character in a string", WithRows("[[1,\"a\x01\",1.5,true,7,45000.25]]"));
    bad("unknown escape", WithRows(R"([[1,"a\q",1.5,true,7,45000.25]])"));
    bad("short unicode escape", WithRows(R"([[1,"a\u12",1.5,true,7,45000.25]])"));
    bad("unterminated string", WithRows(R"([[1,"ana,1.5,true,7,45000.25]])"));
    bad("missing comma", WithRows(R"([[1 "ana",1.5,true,7,45000.25]])"));
    bad("trailing comma", WithRows(R"([[1,"ana",1.5,true,7,45000.25,]])"));
    bad("misspelt literal", WithRows(R"([[1,"ana",1.5,ture,7,45000.25]])"));
    bad("text after the document", valid + "x");
    bad("two documents", valid + "{}");
    // A duplicate JSON key and a duplicate field name are both refused, rather than letting one of
    // them win.
    bad("a key twice", WithRows("[]").replace("\"version\":1", "\"version\":1,\"version\":1"));
    bad("a field twice",
        Header(R"([{"name":"Codigo","type":"AutoInc"},{"name":"Codigo","type":"AutoInc"}])") + R"("rows":[]})");
    // 100000 nested brackets: the test expects the usual message, so Open must report an error
    // rather than end in some other way.
    bad("nested beyond reason",
        Header().chopped(1) + ",\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + R"(,"rows":[]})");

    // Valor is left out of the field list; unlike a malformed file, this gives a message that
    // names the field.
    const QByteArray withoutValor = R"([{"name":"Codigo","type":"AutoInc"},{"name":"Nome","type":"String","size":10},
{"name":"Ativo","type":"Boolean"},{"name":"Qtd","type":"Smallint"},{"name":"Quando","type":"DateTime"}])";
    QTest::addRow("a field missing") << 0 << (Header(withoutValor) + R"("rows":[]})")
                                     << QStringLiteral("cdsTeste: Field 'Valor' not found");
    QByteArray valorAsText = Header();
    valorAsText.replace(R"("name":"Valor","type":"Float")", R"("name":"Valor","type":"String")");
    QTest::addRow("a field of another type")
        << 0 << (valorAsText + R"("rows":[]})")
        << QStringLiteral("cdsTeste: Type mismatch for field 'Valor', expecting: Float actual: String");
    QByteArray codigoAsInteger = Header();
    codigoAsInteger.replace(R"("name":"Codigo","type":"AutoInc")", R"("name":"Codigo","type":"Integer")");
    // AutoInc and Integer are not taken for one another on open.
    QTest::addRow("auto-increment stored as an integer")
        << 0 << (codigoAsInteger + R"("rows":[]})")
        << QStringLiteral("cdsTeste: Type mismatch for field 'Codigo', expecting: AutoInc actual: Integer");
}

void TstTableFile::openErrors()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // kind 0 writes the file, kind 2 makes a folder with the table file's name, and kind 1 leaves
    // the path absent.
    if (kind == 0)
        QVERIFY(WriteBytes(File(), content));
    else if (kind == 2)
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Teste.cds")));
    // Listed before the open, so the later check shows the failed open and the Close created
    // nothing.
    const QStringList before = Entries(m_dir->path());

    auto table = MakeTable(File());
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->Open(); }), message);
    QVERIFY(!table->Active());
    QCOMPARE(table->State(), TDataSetState::Inactive);
    table->Close(); // a table that never opened writes nothing
    QCOMPARE(Entries(m_dir->path()), before);
    if (kind == 0)
        QCOMPARE(ReadAll(File()), content);
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->First(); }),
             QStringLiteral("cdsTeste: Cannot perform this operation on a closed dataset"));
}

void TstTableFile::truncatedFiles()
{
    {
        auto table = MakeTable(File());
        table->CreateDataSet();
        Add(*table, QStringLiteral("ação"), 1.25);
        Add(*table, QStringLiteral("日本 \"q\""), -0.1);
        // The third record sets every stored field, so the cuts fall inside every kind of value.
        table->Append();
        table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("😀 e \\ e \n"));
        table->FieldByName(QStringLiteral("Ativo"))->SetAsBoolean(true);
        table->FieldByName(QStringLiteral("Qtd"))->SetAsInteger(-300);
        table->FieldByName(QStringLiteral("Quando"))->SetAsDateTime(45453.123456789);
        table->Post();
        table->Close();
    }
    const QByteArray whole = ReadAll(File());
    // The writer ends with a brace and a newline; only that newline may be lost without harm.
    QVERIFY(whole.endsWith("}\n"));
    // Every cut that loses more than the final line break.
    for (qsizetype length = 0; length < whole.size() - 1; ++length) {
        const QByteArray cut = whole.left(length);
        QVERIFY(WriteBytes(File(), cut));
        auto table = MakeTable(File());
        const QString error = ErrorOf<EDatabaseError>([&] { table->Open(); });
        // Each cut must give Missing, leave the table closed and leave the file unchanged; the
        // failure message names the cut length so the case can be reproduced.
        if (error != Missing || table->Active() || ReadAll(File()) != cut)
            QFAIL(qPrintable(QStringLiteral("cut at %1 of %2 bytes: %3").arg(length).arg(whole.size()).arg(error)));
    }
    // Losing just the final newline still opens all three records.
    QVERIFY(WriteBytes(File(), whole.chopped(1)));
    auto table = MakeTable(File());
    table->Open();
    QCOMPARE(table->RecordCount(), 3);
}

void TstTableFile::autoIncrementOnOpen_data()
{
    QTest::addColumn<QByteArray>("stored"); // the autoIncrement member, empty for none
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("next");

    // The next Codigo is the larger of the stored autoIncrement and one past the highest Codigo:
    // max(10, 3 + 1) = 10.
    QTest::addRow("stored value ahead of the records")
        << QByteArray("10") << QByteArray(R"([[1,"a",1,null,null,null],[3,"b",2,null,null,null]])") << 10;
    // max(2, 7 + 1) = 8, even though the highest Codigo is not in the last row.
    QTest::addRow("records ahead of the stored value")
        << QByteArray("2") << QByteArray(R"([[7,"a",1,null,null,null],[3,"b",2,null,null,null]])") << 8;
    // With no stored value, only the rows count: 4 + 1 = 5.
    QTest::addRow("no stored value") << QByteArray() << QByteArray(R"([[4,"a",1,null,null,null]])") << 5;
    QTest::addRow("empty table") << QByteArray("6") << QByteArray("[]") << 6;
    // With no stored value and no rows, numbering starts at 1.
    QTest::addRow("empty table, no stored value") << QByteArray() << QByteArray("[]") << 1;
}

void TstTableFile::autoIncrementOnOpen()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, rows);
    QFETCH(int, next);

    QByteArray content = WithRows(rows);
    // Replaces Header's autoIncrement member with the row's value, or removes it when stored is
    // empty.
    content.replace("\"autoIncrement\":3,", stored.isEmpty() ? QByteArray() : "\"autoIncrement\":" + stored + ",");
    QVERIFY(WriteBytes(File(), content));
    auto table = MakeTable(File());
    table->Open();
    Add(*table, QStringLiteral("novo"), 0);
    QCOMPARE(table->FieldByName(QStringLiteral("Codigo"))->AsInteger(), next);
}

void TstTableFile::autoIncrementSurvivesReopen()
{
    auto table = MakeTable(File());
    // Clears the active index so Codes lists records in insertion order instead of by descending
    // Valor.
    table->SetIndexName(QString());
    table->CreateDataSet();
    Add(*table, QStringLiteral("a"), 1);
    Add(*table, QStringLiteral("b"), 2);
    Add(*table, QStringLiteral("c"), 3);
    table->Last();
    table->Delete(); // the highest value is gone, but never given again
    table->Close();
    // The Close wrote autoIncrement 4 although the highest remaining Codigo is 2, so d gets 4.
    table->Open();
    Add(*table, QStringLiteral("d"), 4);
    QCOMPARE(Codes(*table), (QList<int>{1, 2, 4}));
}

void TstTableFile::deferredDeletion()
{
    // The program saves after every post and never after a deletion.
    auto table = MakeTable(File());
    // Saving from AfterPost makes every Post write the file, while Delete writes nothing and
    // leaves the deletion pending.
    table->AfterPost = [](TTable* sender) { sender->SaveToFile(); };
    table->CreateDataSet();
    Add(*table, QStringLiteral("a"), 1);
    Add(*table, QStringLiteral("b"), 2);
    Add(*table, QStringLiteral("c"), 3);
    QVERIFY(!table->ChangesPending());

    // A second table that opens the file sees what is on disk, apart from the first table's
    // memory.
    const auto inFile = [&] {
        auto other = MakeTable(File());
        other->SetIndexName(QString());
        other->Open();
        return Codes(*other);
    };
    QVERIFY(table->Locate(QStringLiteral("Codigo"), 2));
    table->Delete();
    QVERIFY(table->ChangesPending());
    QCOMPARE(inFile(), (QList<int>{1, 2, 3})); // still in the file

    QVERIFY(table->Locate(QStringLiteral("Codigo"), 1));
    table->Edit();
    table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(10);
    table->Post(); // the next post's save takes the deletion along
    QCOMPARE(inFile(), (QList<int>{1, 3}));

    QVERIFY(table->Locate(QStringLiteral("Codigo"), 3));
    table->Delete();
    QCOMPARE(inFile(), (QList<int>{1, 3}));
    table->Close(); // and so does closing
    QCOMPARE(inFile(), QList<int>{1});
}

void TstTableFile::closeWrites_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<bool>("written");

    QTest::addRow("changes pending") << 0 << true;
    QTest::addRow("nothing changed") << 1 << false;
    // Nothing changed, but the file was removed after Open, so Close writes it again.
    QTest::addRow("nothing changed, file gone") << 2 << true;
    // A table made with CreateDataSet counts as pending, so Close writes it even with no records.
    QTest::addRow("created empty") << 3 << true;
}

void TstTableFile::closeWrites()
{
    QFETCH(int, scenario);
    QFETCH(bool, written);

    // A valid file in a layout our writer never produces, so a rewrite shows.
    const QByteArray original = WithRows(R"([ [1, "ana", 1.5, true, 7, 45000.25] ,
                                              [2, "bia", 2.5, false, 8, null] ])");
    QVERIFY(WriteBytes(File(), original));
    auto table = MakeTable(File());
    // Scenario 3 starts with no file, so CreateDataSet alone must count as a change.
    if (scenario == 3) {
        QFile::remove(File());
        table->CreateDataSet();
        QVERIFY(table->ChangesPending());
    } else {
        table->Open();
    }
    if (scenario == 0)
        Add(*table, QStringLiteral("cris"), 3);
    // The file is removed after Open, so Close must notice it is gone.
    if (scenario == 2)
        QVERIFY(QFile::remove(File()));
    table->Close();
    QVERIFY(!table->Active());
    QVERIFY(QFile::exists(File()));
    // Any rewrite uses the writer's own layout, so the bytes differ from original exactly when
    // Close wrote.
    QCOMPARE(ReadAll(File()) != original, written);

    table->Open();
    QCOMPARE(table->RecordCount(), scenario == 0 ? 3 : (scenario == 3 ? 0 : 2));
}

void TstTableFile::closeCancelsEdit()
{
    auto table = MakeTable(File());
    table->CreateDataSet();
    Add(*table, QStringLiteral("a"), 1);
    table->Close();
    const QByteArray saved = ReadAll(File());

    table->Open();
    // An edit still open at Close is dropped, and with nothing else pending the file stays
    // untouched.
    table->Edit();
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("mudado"));
    table->Close();
    QCOMPARE(ReadAll(File()), saved);
    table->Open();
    QCOMPARE(table->FieldByName(QStringLiteral("Nome"))->AsString(), QStringLiteral("a"));
}

void TstTableFile::reopening()
{
    auto table = MakeTable(File());
    table->CreateDataSet();
    Add(*table, QStringLiteral("a"), 1);
    Add(*table, QStringLiteral("b"), 2);
    // Taken during the first opening, on the current record b.
    const TBookmark bookmark = table->GetBookmark();
    table->Close();

    table->Open();
    table->Last();
    table->Open(); // open already: nothing happens, the cursor stays
    QCOMPARE(table->RecNo(), 2);
    QVERIFY(!table->BookmarkValid(bookmark)); // bookmarks belong to one opening
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->GotoBookmark(bookmark); }),
             QStringLiteral("cdsTeste: Record not found"));
    // CreateDataSet is refused on an open table instead of discarding its records.
    QCOMPARE(ErrorOf<EDatabaseError>([&] { table->CreateDataSet(); }),
             QStringLiteral("cdsTeste: Cannot perform this operation on an open dataset"));
}

namespace {

// Four ways to make a save fail; each case sets one up after the table has unsaved records.
enum class SaveFailure { ReadOnlyFolder, FileSizeLimit, FolderIsAFile, TargetIsAFolder };

} // namespace

Q_DECLARE_METATYPE(SaveFailure)

void TstTableFile::failedSave_data()
{
    QTest::addColumn<SaveFailure>("failure");
    QTest::addColumn<QString>("reason");

    // reason is the system error text that the table's message carries in parentheses.
    QTest::addRow("read-only folder") << SaveFailure::ReadOnlyFolder << "Permissão negada";
    QTest::addRow("disk limit reached") << SaveFailure::FileSizeLimit << "Arquivo muito grande";
    QTest::addRow("folder path through a file") << SaveFailure::FolderIsAFile << "Não é um diretório";
    QTest::addRow("a folder where the file goes") << SaveFailure::TargetIsAFolder << "É um diretório";
}

void TstTableFile::failedSave()
{
    QFETCH(SaveFailure, failure);
    QFETCH(QString, reason);
    // Root writes regardless of folder permissions, so this row cannot fail under root.
    if (failure == SaveFailure::ReadOnlyFolder && ::geteuid() == 0)
        QSKIP("root writes into read-only folders; the other rows make the failure real as root");

    const QString folder = m_dir->filePath(QStringLiteral("Dados"));
    QVERIFY(QDir().mkpath(folder));
    QString fileName = folder + QStringLiteral("/Teste.cds");
    auto table = MakeTable(fileName);
    table->CreateDataSet();
    Add(*table, QStringLiteral("antigo"), 1);
    // The first save creates the file; old is what must survive the failed save.
    table->SaveToFile();
    const QByteArray old = ReadAll(fileName);

    for (int i = 0; i < 300; ++i)
        Add(*table, QStringLiteral("novo %1").arg(i), i); // well past the old size
    QVERIFY(table->ChangesPending());

    std::unique_ptr<FileSizeLimit> limit;
    switch (failure) {
    case SaveFailure::ReadOnlyFolder: QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)); break;
    // A limit of old's size plus 512 bytes, which 301 records exceed; it is lifted when limit is
    // reset after the save.
    case SaveFailure::FileSizeLimit: limit = std::make_unique<FileSizeLimit>(rlim_t(old.size() + 512)); break;
    case SaveFailure::FolderIsAFile:
        QVERIFY(WriteBytes(m_dir->filePath(QStringLiteral("arquivo")), "not a folder"));
        // The new path runs through a regular file, so no folder can hold the table file.
        fileName = m_dir->filePath(QStringLiteral("arquivo/Teste.cds"));
        table->SetFileName(fileName);
        break;
    case SaveFailure::TargetIsAFolder:
        QVERIFY(QFile::remove(fileName));
        // Replaces the table file with a non-empty folder of the same name.
        QVERIFY(QDir().mkpath(fileName + QStringLiteral("/dentro")));
        break;
    }
    const QStringList before = Entries(folder);

    const QString error = ErrorOf<EInOutError>([&] { table->SaveToFile(); });
    // Limit and permissions are restored before any check, so a failed comparison does not leave
    // them in place.
    limit.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(error, QStringLiteral("cdsTeste: não foi possível gravar o arquivo \"%1\" (%2)").arg(fileName, reason));
    QCOMPARE(Entries(folder), before); // no temporary file left behind
    // The old file is checked only in the two cases where it can still be there; the other two
    // moved the path or removed the file.
    if (failure == SaveFailure::ReadOnlyFolder || failure == SaveFailure::FileSizeLimit)
        QCOMPARE(ReadAll(fileName), old);
    // After the failed save the records are still pending and the table stays open with all 301.
    QVERIFY(table->ChangesPending());
    QVERIFY(table->Active());
    QCOMPARE(table->RecordCount(), 301);

    // Once the cause is gone, the next save goes through.
    if (failure == SaveFailure::FolderIsAFile) {
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("arquivo"))));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("arquivo"))));
    } else if (failure == SaveFailure::TargetIsAFolder) {
        QVERIFY(QDir(fileName).removeRecursively());
    }
    table->SaveToFile();
    QVERIFY(!table->ChangesPending());
    auto reader = MakeTable(fileName);
    reader->Open();
    QCOMPARE(reader->RecordCount(), 301);
}

void TstTableFile::failedCloseKeepsTableOpen()
{
    // The same cause as FolderIsAFile, reached through Close instead of SaveToFile.
    QVERIFY(WriteBytes(m_dir->filePath(QStringLiteral("arquivo")), "not a folder"));
    auto table = MakeTable(m_dir->filePath(QStringLiteral("arquivo/Teste.cds")));
    table->CreateDataSet();
    Add(*table, QStringLiteral("a"), 1);
    QCOMPARE(ErrorOf<EInOutError>([&] { table->Close(); }),
             QStringLiteral("cdsTeste: não foi possível gravar o arquivo \"%1\" (Não é um diretório)")
                 .arg(m_dir->filePath(QStringLiteral("arquivo/Teste.cds"))));
    // Close threw before closing: the table stays open and its record is still pending.
    QVERIFY(table->Active());
    QCOMPARE(table->RecordCount(), 1);
    QVERIFY(table->ChangesPending());

    // A writable path lets the next Close save and then close.
    table->SetFileName(File());
    table->Close();
    QVERIFY(!table->Active());
    table->Open();
    QCOMPARE(table->RecordCount(), 1);
}

void TstTableFile::saveKilledAtRandomMoments()
{
    const QString fileName = File(QStringLiteral("Acessos.cds"));
    {
        auto table = MakeKillTable(fileName);
        table->CreateDataSet();
        table->DisableControls();
        for (int i = 0; i < KillBaseRecords; ++i) {
            table->Append();
            table->FieldByName(QStringLiteral("Geracao"))->SetAsInteger(0);
            table->FieldByName(QStringLiteral("Texto"))->SetAsString(QStringLiteral("registro número %1").arg(i));
            table->FieldByName(QStringLiteral("Valor"))->SetAsFloat(i * 0.37);
            table->Post();
        }
        // Close writes generation 0: KillBaseRecords records, each with Geracao 0.
        table->Close();
    }

    // A temporary file takes the table file's name and a suffix.
    const QString tempPrefix = QStringLiteral("Acessos.cds.");
    // A fixed seed gives the same kill delays on every run.
    QRandomGenerator random(4711);
    int lastGeneration = 0;
    constexpr int Rounds = 30;
    for (int round = 0; round < Rounds; ++round) {
        QProcess child;
        // Runs this same executable, which main sends to SaveLoop.
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--save-loop"), fileName});
        // The child's stderr goes to this process, while its stdout stays readable for the ready
        // line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted(10000));
        // Kill it at a random moment once it is saving over and over.
        QVERIFY2(child.waitForReadyRead(20000), "the child never got to its first save");
        // Waits up to 60 ms after the first save, so kills land at varied points in later saves.
        QThread::usleep(random.bounded(60000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // kill ends the child by a signal, so QProcess reports CrashExit; a normal exit would mean
        // SaveLoop stopped by itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The real name holds a complete table, the old or a newer one.
        auto table = MakeKillTable(fileName);
        const QString error = ErrorOf<EDatabaseError>([&] { table->Open(); });
        QVERIFY2(error == QLatin1String("<no error>"),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
        TField* geracao = table->FieldByName(QStringLiteral("Geracao"));
        table->First();
        const int generation = geracao->AsInteger();
        table->Last();
        // Equal first and last Geracao shows that the file holds one complete generation.
        QCOMPARE(geracao->AsInteger(), generation);
        // For example, generation 5 needs 20005 records.
        QCOMPARE(table->RecordCount(), KillBaseRecords + generation);
        // Generations never go backwards, so no kill left an older file than an earlier round had
        // seen.
        QVERIFY(generation >= lastGeneration);
        lastGeneration = generation;
        table->Close();

        // Anything else in the folder is a temporary file, never the table.
        for (const QString& entry : Entries(m_dir->path()))
            QVERIFY2(entry == QLatin1String("Acessos.cds") || entry.startsWith(tempPrefix), qPrintable(entry));
    }
    // With 30 rounds, fewer than 15 generations means most kills came before any save could
    // finish.
    QVERIFY2(lastGeneration >= Rounds / 2, "the child hardly ever saved: the kills proved nothing");

    // The next successful save clears temporary files left by killed saves.
    auto table = MakeKillTable(fileName);
    table->Open();
    table->Edit();
    table->FieldByName(QStringLiteral("Texto"))->SetAsString(QStringLiteral("fim"));
    table->Post();
    table->SaveToFile();
    // Only the table file is left.
    QCOMPARE(Entries(m_dir->path()), QStringList{QStringLiteral("Acessos.cds")});
}

// With --save-loop and a path, runs SaveLoop as the kill test's child; otherwise runs the test
// suite.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly three arguments: the program, the flag and the path.
    if (argc == 3 && std::strcmp(argv[1], "--save-loop") == 0)
        return SaveLoop(QString::fromLocal8Bit(argv[2]));
    TstTableFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tablefile.moc"
