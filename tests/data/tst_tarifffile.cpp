// The tariff file: what an import makes of each kind of line and file, that a
// refused file changes neither cdsTarifas nor Tarifas.cds, that an accepted
// one replaces the table whole with one save, the selected tariff's price
// re-read, and what an export writes.

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Text.h"
#include "data/TariffFile.h"
#include "data/uDM.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TableChecks.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Text of the test written in UTF-8, as the file carries it.
QByteArray Cp1252(const char* utf8)
{
    // Converts the UTF-8 literal to Windows-1252 bytes through ToCp1252, so accented data is one
    // byte per letter, matching what a real tariff file holds. For example, "São" becomes three
    // bytes, not four.
    return ToCp1252(QString::fromUtf8(utf8));
}

TFormatSettings WithPoint()
{
    // Starts from the Brazilian settings and swaps only the two separators, point for decimals and
    // comma for thousands. Rows built with it check that a point is read as a decimal point.
    TFormatSettings settings = TFormatSettings::Brazilian();
    settings.DecimalSeparator = QLatin1Char('.');
    settings.ThousandSeparator = QLatin1Char(',');
    return settings;
}

// The tariffs as "code|state|operator|price", "-" for no price, in table order.
QStringList Tariffs(TDM& dm)
{
    QStringList rows;
    TTable* tarifas = dm.cdsTarifas;
    // Walks from First to Eof, so the rows come in the order of the table's current index and the
    // cursor is left past the last record.
    for (tarifas->First(); !tarifas->Eof(); tarifas->Next()) {
        // Seventeen significant digits make two doubles compare equal only when they are equal.
        // That is why 0.08 is expected as 0.080000000000000002, while a null price shows as "-".
        const QString price = dm.cdsTarifasTarifa->IsNull() ? QStringLiteral("-")
                                                            : QString::number(dm.cdsTarifasTarifa->AsFloat(), 'g', 17);
        // Joins the fields with single bars. These are not the "||" and "|||" separators of the
        // file line.
        rows << dm.cdsTarifasCodigoTarifa->AsString() + QLatin1Char('|') + dm.cdsTarifasEstado->AsString() +
                    QLatin1Char('|') + dm.cdsTarifasOperadora->AsString() + QLatin1Char('|') + price;
    }
    return rows;
}

QStringList Sorted(QStringList list)
{
    // Used where rows are compared regardless of order, since the table keeps its own index order
    // rather than the order of the file.
    list.sort();
    return list;
}

// The tariff rows stored in Tarifas.cds, in the same form.
QStringList SavedTariffs(const ProgramFolderFixture& f)
{
    // Uses a second, separate TDM loaded from the same folder, so the rows compared are what
    // Tarifas.cds holds on disk, not the fixture's in-memory table.
    TDM reader;
    reader.DataModuleCreate(f.Path());
    return Tariffs(reader);
}

// A program folder whose Tarifas.dat holds `bytes`, watched for saves.
struct ImportFixture : ProgramFolderFixture {
    // Members are initialized after the base fixture and in declaration order, so Path() and dm
    // exist here. Both counters start before any import, which lets a count of 0 or 1 stand for
    // saves made by the code under test.
    FileReplaceCounter tariffSaves{Path() + QStringLiteral("/Dados"), QStringLiteral("Tarifas.cds")};
    FileReplaceCounter configSaves{Path() + QStringLiteral("/Dados"), QStringLiteral("Config.cds")};
    // Snapshots of memory and of the saved bytes, taken before the test writes or imports
    // anything. A refused import must leave both exactly like this.
    QStringList oldTariffs = Tariffs(dm);
    QByteArray oldFile = testsupport::ReadBytes(DataFile(QStringLiteral("Tarifas.cds")));

    QString TariffFile() const { return TariffFilePath(Path()); }
};

// The line layout is code|state||operator|||price, with single, double and triple bars, and a
// comma for decimals under the Brazilian settings.
const char* const RioLine = "RJ001|Rio de Janeiro||Telemar|||0,10295";
const char* const SaoPauloLine = "SP001|São Paulo||Telefônica|||0,08";

} // namespace

// Registers TFormatSettings with the meta-type system, which QTest needs to use it as a data
// column.
Q_DECLARE_METATYPE(TFormatSettings)

class TestTariffFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so a row that switches to a point
    // separator cannot carry it into the next one.
    void init() { SetFormatSettings(TFormatSettings::Brazilian()); }

    // Every kind of file ends with the complete new table or the old one,
    // in memory and in Tarifas.cds alike, saved once or not at all.
    void import_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TFormatSettings>("settings");
        // An empty list can mark refusal because each accepted row below yields at least one
        // tariff.
        QTest::addColumn<QStringList>("expected"); // empty: the file is refused

        const TFormatSettings comma = TFormatSettings::Brazilian();
        const QStringList rioAndSaoPaulo{"RJ001|Rio de Janeiro|Telemar|0.10295",
                                         "SP001|São Paulo|Telefônica|0.080000000000000002"};
        const QByteArray two = Cp1252(RioLine) + "\r\n" + Cp1252(SaoPauloLine);

        QTest::addRow("CR LF line ends") << two + "\r\n" << comma << rioAndSaoPaulo;
        QTest::addRow("LF line ends") << Cp1252(RioLine) + "\n" + Cp1252(SaoPauloLine) + "\n"
                                      << comma << rioAndSaoPaulo;
        // Everything after the 0x1A byte is ignored, so the XX999 line never reaches the table.
        QTest::addRow("Ctrl+Z ends the file") << two + "\r\n\x1A" + "XX999|Lixo||Nada|||9,9\r\n"
                                              << comma << rioAndSaoPaulo;
        // The Ctrl+Z cuts off the trailing "|||", leaving the two good lines.
        QTest::addRow("Ctrl+Z inside the last line") << two + "\x1A|||" << comma << rioAndSaoPaulo;
        QTest::addRow("no line end after the last line") << two << comma << rioAndSaoPaulo;
        QTest::addRow("accented names in Windows-1252")
            << Cp1252("PR001|Paraná||Brasil Telecom – Sercomtel|||0,11\r\nCE001|Ceará||Telemar Norte Leste S/A "
                      "ÇÃÕÉ|||0,12\r\n")
            << comma
            << QStringList{"PR001|Paraná|Brasil Telecom – Sercomtel|0.11",
                           "CE001|Ceará|Telemar Norte Leste S/A ÇÃÕÉ|0.12"};
        // Traces the fixed-width reading. The code is taken as the first five characters, "RJ0|R".
        // The sixth character, here "i", stands where the bar is expected. The state starts at the
        // seventh, giving "o de Janeiro".
        QTest::addRow("a 3-character code swallows the separator and two letters")
            << Cp1252("RJ0|Rio de Janeiro||Telemar|||0,1\r\n") + two << comma
            << QStringList{"RJ0|R|o de Janeiro|Telemar|0.10000000000000001", rioAndSaoPaulo[0], rioAndSaoPaulo[1]};
        // A blank line is still accepted, as a row with empty code, state and operator and a null
        // price.
        QTest::addRow("an empty line is a row without values")
            << Cp1252(RioLine) + "\r\n\r\n" + Cp1252(SaoPauloLine) + "\r\n"
            << comma << QStringList{rioAndSaoPaulo[0], "|||-", rioAndSaoPaulo[1]};
        QTest::addRow("blanks around the fields are trimmed")
            << Cp1252("RJ001| Rio de Janeiro  ||\tTelemar |||0,10295 \r\n") << comma << QStringList{rioAndSaoPaulo[0]};
        // Only seven characters of the price are read: "0,1029599" gives "0,10295".
        QTest::addRow("a price of more than 7 characters is cut")
            << Cp1252("RJ001|Rio de Janeiro||Telemar|||0,1029599\r\n") << comma << QStringList{rioAndSaoPaulo[0]};
        // The same seven-character rule drops everything from "|comentário" onward.
        QTest::addRow("anything after the price is ignored")
            << Cp1252("RJ001|Rio de Janeiro||Telemar|||0,10295|comentário\r\n") << comma
            << QStringList{rioAndSaoPaulo[0]};
        // "Região Metropolitana de M" is exactly 25 characters.
        QTest::addRow("a 30-character state is cut to 25")
            << Cp1252("AM002|Região Metropolitana de Manaus||Telemar|||0,11\r\n") << comma
            << QStringList{"AM002|Região Metropolitana de M|Telemar|0.11"};
        // A row without a price is kept when another row has both a code and a price (see the last
        // refusal row).
        QTest::addRow("a row without a price beside one with a price")
            << Cp1252("XX001|Sem Preço||Ninguém|||\r\n") + two << comma
            << QStringList{"XX001|Sem Preço|Ninguém|-", rioAndSaoPaulo[0], rioAndSaoPaulo[1]};
        QTest::addRow("a point where the system uses one")
            << Cp1252("RJ001|Rio de Janeiro||Telemar|||0.10295\r\n") << WithPoint() << QStringList{rioAndSaoPaulo[0]};

        // The same point is refused when the settings use a comma, and the whole file is refused
        // with it, not just the line.
        QTest::addRow("a point where the system uses a comma")
            << Cp1252("RJ001|Rio de Janeiro||Telemar|||0.10295\r\n") << comma << QStringList();
        // One bad line anywhere refuses every line, the good ones included.
        QTest::addRow("a file that breaks off part-way")
            << two + "\r\n" + Cp1252("MG001|Minas Ge") << comma << QStringList();
        QTest::addRow("a bad price on the last line") << two + "\r\nMG001|Minas||Telemar|||0,1x\r\n"
                                                      << comma << QStringList();
        QTest::addRow("a line without separators")
            << Cp1252("RJ001 Rio de Janeiro Telemar 0,10295\r\n") << comma << QStringList();
        QTest::addRow("an empty file") << QByteArray() << comma << QStringList();
        // A leading Ctrl+Z leaves nothing to read, so the file counts as empty even though tariff
        // lines follow it.
        QTest::addRow("only a Ctrl+Z") << QByteArray("\x1A") + two << comma << QStringList();
        QTest::addRow("only empty lines") << QByteArray("\r\n\r\n  \r\n") << comma << QStringList();
        QTest::addRow("no tariff with a code and a price")
            << Cp1252("XX001|Sem Preço||Ninguém|||\r\n     |Sem código||X|||0,1\r\n") << comma << QStringList();

        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same 64 KiB of bytes on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(11);
        for (char& byte : garbage)
            byte = char(random.bounded(256));
        QTest::addRow("binary garbage") << garbage << comma << QStringList();

        QByteArray huge;
        const QByteArray line = Cp1252(RioLine) + "\r\n";
        // Every line is RioLine, which imports on its own in other rows, yet a file of 10 MiB of
        // it is expected to be refused.
        while (huge.size() < 10 * 1024 * 1024)
            huge += line;
        QTest::addRow("a 10 MB file of good lines") << huge << comma << QStringList();
    }

    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(TFormatSettings, settings);
        QFETCH(QStringList, expected);
        DialogRecorder dialogs;
        ImportFixture f;
        SetFormatSettings(settings);
        // Checks that the watcher works; otherwise a save count of zero would pass without proving
        // anything.
        QVERIFY(f.tariffSaves.IsValid());
        QVERIFY(testsupport::WriteBytes(f.TariffFile(), file));
        // Counts DataChanged on the tariff table, so an accepted import can be held to a single
        // reset instead of one signal per row.
        QSignalSpy resets(f.dm.cdsTarifas, &TTable::DataChanged);

        const bool imported = ImportTariffFile(f.dm, f.Path());

        QCOMPARE(imported, !expected.isEmpty());
        // Neither outcome may open a dialog: a refusal is reported only through the return value.
        QCOMPARE(dialogs.Log().size(), 0);
        if (imported) {
            // Both sides are sorted because the table orders rows by state, not by their order in
            // the file.
            QCOMPARE(Sorted(Tariffs(f.dm)), Sorted(expected));
            QCOMPARE(Sorted(SavedTariffs(f)), Sorted(expected));
            QCOMPARE(f.tariffSaves.Count(), 1);
            QVERIFY(!f.dm.cdsTarifas->ChangesPending());
            // The views saw the whole new table at once.
            QCOMPARE(resets.count(), 1);
        } else {
            // Compared unsorted, since a refusal must keep even the order and current index of the
            // old table.
            QCOMPARE(Tariffs(f.dm), f.oldTariffs);
            QCOMPARE(testsupport::ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds"))), f.oldFile);
            QCOMPARE(f.tariffSaves.Count(), 0);
        }
        // The table keeps its order by state.
        QCOMPARE(f.dm.cdsTarifas->IndexName(), QStringLiteral("cdsTarifasIndexEstado"));
    }

    void importWithoutFileChangesNothing()
    {
        ImportFixture f;
        // The fixture writes no Tarifas.dat here, so there is nothing to import and the call
        // returns false.
        QVERIFY(!ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(Tariffs(f.dm), f.oldTariffs);
        QCOMPARE(f.tariffSaves.Count(), 0);
    }

    // The selected tariff's price follows the new table, when it can.
    void selectedTariffIsReread_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("configSaves");
        // Only an exact match of the selected code with a priced row takes the new price and saves
        // Config once. In every other case the old 0.10534 stays and Config is not saved.
        QTest::addRow("selected code in the new file") << "SP001" << 0.08 << 1;
        QTest::addRow("selected code missing: price kept") << "AC001" << 0.10534 << 0;
        QTest::addRow("selected row without a price: price kept") << "XX001" << 0.10534 << 0;
        QTest::addRow("code matched exactly, not by prefix or case") << "sp001" << 0.10534 << 0;
    }

    void selectedTariffIsReread()
    {
        QFETCH(QString, selected);
        QFETCH(double, expected);
        QFETCH(int, configSaves);
        ImportFixture f;
        // The settings are set and saved before `before` is read, so this setup save is not
        // counted against the import.
        f.EditConfig([&](TDM& dm) {
            dm.cdsConfigEstadoSelecionado->SetAsString(selected);
            dm.cdsConfigTarifaSelecionada->SetAsFloat(0.10534);
        });
        const int before = f.configSaves.Count();
        QVERIFY(testsupport::WriteBytes(f.TariffFile(),
                                        Cp1252(RioLine) + "\r\n" + Cp1252(SaoPauloLine) + "\r\nXX001|Sem||X|||\r\n"));

        QVERIFY(ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), expected);
        QCOMPARE(f.configSaves.Count() - before, configSaves);
        // When Config is saved, it is posted and left in Browse, not left open for editing.
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Browse);
    }

    // A settings edit in progress takes the new price into its own post.
    void selectedTariffDuringAnEditIsNotPosted()
    {
        ImportFixture f;
        // Opens an edit of the settings before the import. The import must put the new price into
        // this open edit without posting it, and the Cancel at the end discards both.
        f.dm.cdsConfig->Edit();
        f.dm.cdsConfigMinutosPulso->SetAsInteger(3);
        QVERIFY(testsupport::WriteBytes(f.TariffFile(), Cp1252(SaoPauloLine)));
        QVERIFY(ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Edit);
        // 0.08 is SP001's price in the file just written.
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), 0.08);
        QCOMPARE(f.configSaves.Count(), 0);
        f.dm.cdsConfig->Cancel();
    }

    // When the new table cannot be saved, memory goes back to the old rows,
    // which are what the file still holds.
    void saveFailureKeepsTheOldTable()
    {
        DialogRecorder dialogs;
        ImportFixture f;
        // A folder where the file should be: the rename onto it fails, even as root.
        const QString saved = f.DataFile(QStringLiteral("Tarifas.cds"));
        QVERIFY(QFile::remove(saved));
        // The child folder makes the directory non-empty, so nothing can replace it with a file.
        QVERIFY(QDir().mkpath(saved + QStringLiteral("/ocupado")));
        QVERIFY(testsupport::WriteBytes(f.TariffFile(), Cp1252(RioLine)));

        QVERIFY(!ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(Tariffs(f.dm), f.oldTariffs);
        QVERIFY(QFileInfo(saved).isDir());
        QCOMPARE(f.dm.cdsTarifas->State(), TDataSetState::Browse);
        // The AfterPost handler is still set after the failed save.
        QVERIFY(f.dm.cdsTarifas->AfterPost);
        // The selected price is unchanged from the fixture's, because the new table was not kept.
        QCOMPARE(f.dm.cdsConfigTarifaSelecionada->AsFloat(), 0.10534);
        QCOMPARE(dialogs.Errors(), QStringList());
    }

    // A tariff being edited is never thrown away by an update.
    void editInProgressRefusesTheImport()
    {
        ImportFixture f;
        // Puts the first tariff into an open edit with an unposted change. The import must be
        // refused and leave that edit, with its value, untouched.
        f.dm.cdsTarifas->First();
        f.dm.cdsTarifas->Edit();
        f.dm.cdsTarifasOperadora->SetAsString(QStringLiteral("Editando"));
        QVERIFY(testsupport::WriteBytes(f.TariffFile(), Cp1252(RioLine)));
        QVERIFY(!ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(f.dm.cdsTarifas->State(), TDataSetState::Edit);
        QCOMPARE(f.dm.cdsTarifasOperadora->AsString(), QStringLiteral("Editando"));
        f.dm.cdsTarifas->Cancel();
        QCOMPARE(Tariffs(f.dm), f.oldTariffs);
    }

    // Export writes every row in table order, CR LF after each, Windows-1252,
    // the regional separator; short codes padded so they read back.
    void exportWritesTheFormat_data()
    {
        QTest::addColumn<TFormatSettings>("settings");
        QTest::addColumn<QByteArray>("expected");
        // Rows come out in state order (Paraná, São Paulo, Zona), not file order. "RJ0" is padded
        // to five characters, so the fixed-width reader takes back exactly the code. The row
        // without a price ends right after "|||".
        QTest::addRow("comma") << TFormatSettings::Brazilian()
                               << Cp1252("RJ0  |Paraná||Sercomtel – Oi|||0,1\r\nSP001|São "
                                         "Paulo||Telefônica|||0,10295\r\nXX001|Zona||Sem preço|||\r\n");
        QTest::addRow("point") << WithPoint()
                               << Cp1252("RJ0  |Paraná||Sercomtel – Oi|||0.1\r\nSP001|São "
                                         "Paulo||Telefônica|||0.10295\r\nXX001|Zona||Sem preço|||\r\n");
    }

    void exportWritesTheFormat()
    {
        QFETCH(TFormatSettings, settings);
        QFETCH(QByteArray, expected);
        ImportFixture f;
        QVERIFY(testsupport::WriteBytes(f.TariffFile(),
                                        Cp1252("SP001|São Paulo||Telefônica|||0,10295\r\nXX001|Zona||Sem preço|||\r\n"
                                               "RJ0  |Paraná||Sercomtel – Oi|||0,1\r\n")));
        QVERIFY(ImportTariffFile(f.dm, f.Path()));
        // Removed so the file compared can only have come from the export.
        QFile::remove(f.TariffFile());
        // Moves the cursor to the last record; after the export it is expected on record 1.
        f.dm.cdsTarifas->Last();

        SetFormatSettings(settings);
        ExportTariffFile(f.dm, f.Path());
        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), expected);
        QCOMPARE(f.dm.cdsTarifas->RecNo(), 1);
        // No temporary or backup file may be left beside Tarifas.dat.
        QCOMPARE(QDir(f.Path()).entryList(QDir::Files), QStringList{"Tarifas.dat"});
    }

    // The reader takes seven characters of a price: a longer price is written
    // in a form that fits, and reads back as the file shows it.
    void longPricesReadBackAsWritten_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("readBack");
        // The written form must fit in seven characters. It drops the leading zero when needed,
        // rounds to fit, and goes to an exponent form when plain digits cannot fit. For example,
        // 123456789 becomes "12346E4", which reads back as 12346 × 10^4 = 123460000.
        QTest::addRow("fits as it is") << 0.10295 << "0,10295" << 0.10295;
        QTest::addRow("fits without the zero") << 0.009876 << ",009876" << 0.009876;
        QTest::addRow("six decimals") << 0.123456 << ",123456" << 0.123456;
        QTest::addRow("negative without the zero") << -0.12345 << "-,12345" << -0.12345;
        QTest::addRow("seven decimals are rounded") << 0.1234567 << ",123457" << 0.123457;
        QTest::addRow("rounded up") << 12.3456789 << "12,3457" << 12.3457;
        QTest::addRow("tiny, scientific") << 1e-7 << "1E-7" << 1e-7;
        QTest::addRow("seven whole digits") << 1234567.0 << "1234567" << 1234567.0;
        QTest::addRow("nine whole digits, scientific") << 121000000.0 << "121E6" << 121000000.0;
        QTest::addRow("large, rounded, scientific") << 123456789.0 << "12346E4" << 123460000.0;
        QTest::addRow("whole mantissa") << 1121e9 << "1121E9" << 1121e9;
        QTest::addRow("tiny with digits, scientific") << -1.25e-9 << "-1,3E-9" << -1.3e-9;
    }

    void longPricesReadBackAsWritten()
    {
        QFETCH(double, price);
        QFETCH(QString, written);
        QFETCH(double, readBack);
        const QByteArray file =
            FormatTariffFile({{QStringLiteral("SP001"), QStringLiteral("SP"), QStringLiteral("Op"), price}});
        QCOMPARE(file, ToCp1252(QStringLiteral("SP001|SP||Op|||") + written + QStringLiteral("\r\n")));
        const std::vector<TTariffLine> lines = ParseTariffFile(file);
        QCOMPARE(lines.size(), size_t(1));
        // Tarifa comes back as a QVariant, converted here to compare with the expected double.
        QCOMPARE(lines.at(0).Tarifa.toDouble(), readBack);
    }

    // Separators inside a field: a field ending in "|" is written so that it
    // reads back whole; what no line can carry is refused, naming the line.
    void fieldsWithSeparators_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("operadora");
        QTest::addColumn<QString>("error"); // empty: written and read back the same
        QTest::addRow("state ending in a bar") << "AM001"
                                               << "Amazonas|"
                                               << "Telemar"
                                               << "";
        QTest::addRow("operator ending in bars") << "AM001"
                                                 << "Amazonas"
                                                 << "Tele||"
                                                 << "";
        QTest::addRow("bars at the start") << "AM001"
                                           << "|Am"
                                           << "||Tele"
                                           << "";
        QTest::addRow("single bars inside") << "A|001"
                                            << "Ama|zonas"
                                            << "Te||le"
                                            << "";
        QTest::addRow("state holding the separator")
            << "AM001"
            << "Ama||zonas"
            << "Telemar"
            << "Linha 2 do arquivo de tarifas: o estado contém o separador \"||\"";
        QTest::addRow("operator holding the separator")
            << "AM001"
            << "Amazonas"
            << "Te|||le"
            << "Linha 2 do arquivo de tarifas: a operadora contém o separador \"|||\"";
        QTest::addRow("code too long") << "AM0012"
                                       << "Amazonas"
                                       << "Telemar"
                                       << "Linha 2 do arquivo de tarifas: o código 'AM0012' tem mais de 5 caracteres";
        QTest::addRow("line break") << "AM001"
                                    << "Ama\nzonas"
                                    << "Telemar"
                                    << "Linha 2 do arquivo de tarifas: o estado tem uma quebra de linha";
    }

    void fieldsWithSeparators()
    {
        QFETCH(QString, code);
        QFETCH(QString, state);
        QFETCH(QString, operadora);
        QFETCH(QString, error);
        const std::vector<TTariffLine> lines{
            {QStringLiteral("AC001"), QStringLiteral("Acre"), QStringLiteral("Oi"), 0.1},
            {code, state, operadora, 0.12105}};
        if (!error.isEmpty()) {
            // Formatting throws before any line is written, and the exception's message is the
            // whole error compared.
            QCOMPARE(ErrorOf<EConvertError>([&] { FormatTariffFile(lines); }), error);
            return;
        }
        // The format is parsed straight back, and each field of the second line must equal what
        // was given.
        const std::vector<TTariffLine> read = ParseTariffFile(FormatTariffFile(lines));
        QCOMPARE(read.size(), size_t(2));
        QCOMPARE(read.at(1).CodigoTarifa, code);
        QCOMPARE(read.at(1).Estado, state);
        QCOMPARE(read.at(1).Operadora, operadora);
        QCOMPARE(read.at(1).Tarifa.toDouble(), 0.12105);
    }

    // The shipped table goes out and comes back unchanged, byte for byte.
    void exportImportRoundTrip()
    {
        ImportFixture f;
        ExportTariffFile(f.dm, f.Path());
        const QByteArray first = testsupport::ReadBytes(f.TariffFile());
        // One CR LF per row shows that export writes exactly one line for each tariff.
        QCOMPARE(first.count("\r\n"), f.oldTariffs.size());

        QVERIFY(ImportTariffFile(f.dm, f.Path()));
        QCOMPARE(Tariffs(f.dm), f.oldTariffs);
        ExportTariffFile(f.dm, f.Path());
        // Importing the export and exporting again must give identical bytes, so nothing drifts in
        // either direction.
        QCOMPARE(testsupport::ReadBytes(f.TariffFile()), first);
    }

    // A file that cannot be written leaves what was there and tells why.
    void exportFailureKeepsTheOldFile()
    {
        ImportFixture f;
        // A directory at the file's path makes the write fail while what was there stays.
        QVERIFY(QDir().mkpath(f.TariffFile()));
        const QString error = ErrorOf<EInOutError>([&] { ExportTariffFile(f.dm, f.Path()); });
        // Only the start of the message is fixed; the path that follows depends on the folder.
        QVERIFY2(error.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"")), qPrintable(error));
        QVERIFY(QFileInfo(f.TariffFile()).isDir());
        // Even a failed export leaves the cursor on record 1.
        QCOMPARE(f.dm.cdsTarifas->RecNo(), 1);
    }

    // The format on its own, for what the file cannot show through a table.
    void parseReportsTheLine()
    {
        const QString error = ErrorOf<EConvertError>([] {
            // Under the comma settings, "0.1" on the third line is not a number.
            ParseTariffFile(Cp1252(RioLine) + "\r\n" + Cp1252(SaoPauloLine) + "\r\nMG001|Minas||Telemar|||0.1\r\n");
        });
        QCOMPARE(error, QStringLiteral("Linha 3 do arquivo de tarifas: o preço '0.1' não é um número"));
        QCOMPARE(ErrorOf<EConvertError>([] { ParseTariffFile("\r\nRJ001|Rio\r\n"); }),
                 QStringLiteral("Linha 2 do arquivo de tarifas: falta o separador \"||\" depois do estado"));
        // Only "||" follows the operator, so the "|||" separator is missing.
        QCOMPARE(ErrorOf<EConvertError>([] { ParseTariffFile("RJ001|Rio||Telemar||0,1"); }),
                 QStringLiteral("Linha 1 do arquivo de tarifas: falta o separador \"|||\" depois da operadora"));
        const std::vector<TTariffLine> lines = ParseTariffFile("RJ001|Rio||Tele|||0,1\r\n");
        QCOMPARE(lines.size(), size_t(1));
        // Parsing alone yields the price as a QVariant holding a double.
        QCOMPARE(lines[0].Tarifa, QVariant(0.1));
    }
};

// Builds a test main without a GUI application; the moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTariffFile)
#include "tst_tarifffile.moc"
