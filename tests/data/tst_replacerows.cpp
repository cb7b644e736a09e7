// Replacing a table's rows in one step: the new rows whole with one save, or
// the old ones back when a row is refused; the table's order, filter and
// after-post handler as they were.

#include "data/ReplaceRows.h"
#include "data/Table.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/TableChecks.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Rows = std::vector<QVector<QVariant>>;

// Nome String(6) required, Valor Float, Dobro calculated; ordered by Nome,
// filtered to positive values, saving on every post like the data module.
struct Fixture {
    // Temporary directory holding the table's file, so each fixture starts with no file and leaves
    // none behind.
    QTemporaryDir dir;
    TTable table{QStringLiteral("cdsTeste")};
    // Counts calls of the AfterPost handler; it is reset after seeding so that a test sees only
    // the posts it causes itself.
    int afterPosts = 0;

    Fixture()
    {
        // Nome is a required string of six characters, so longer text is cut to six and an empty
        // value refuses the post.
        table.AddField(TFieldDef{QStringLiteral("Nome"), TFieldType::String, 6, false, true, TFieldKind::Data});
        TField* valor = table.AddField(TFieldDef{QStringLiteral("Valor"), TFieldType::Float});
        TField* dobro = table.AddField(
            TFieldDef{QStringLiteral("Dobro"), TFieldType::Float, 0, false, false, TFieldKind::Calculated});
        // Dobro is Valor times two; a null Valor reads as 0, so Dobro is 0 for it.
        table.OnCalcFields = [valor, dobro](TTable*) { dobro->SetAsFloat(valor->AsFloat() * 2); };
        // Only records with a positive Valor are visible once the filter is switched on.
        table.OnFilterRecord = [valor](TTable*) { return valor->AsFloat() > 0; };
        table.AddIndex(QStringLiteral("PorNome"), QStringLiteral("Nome"), false, true);
        // The view is ordered by Nome, which is why Visible lists names alphabetically whatever
        // the order of insertion.
        table.SetIndexName(QStringLiteral("PorNome"));
        table.SetFileName(dir.filePath(QStringLiteral("Teste.cds")));
        table.CreateDataSet();
        // Installed after CreateDataSet, so each later post saves the whole table to its file, as
        // the seeding posts do.
        table.AfterPost = [this](TTable* t) {
            ++afterPosts;
            t->SaveToFile();
        };
        // Three seed records: bia has a negative value and stays hidden by the filter, leaving ana
        // and carlos visible.
        for (const auto& [nome, valor] : {std::pair{"carlos", 3.0}, {"ana", 1.0}, {"bia", -2.0}}) {
            table.Append();
            table.Fields(0)->SetAsString(QString::fromLatin1(nome));
            table.Fields(1)->SetAsFloat(valor);
            table.Post();
        }
        // The filter is switched on only after seeding, so every seed record was posted and saved
        // before any record was hidden.
        table.SetFiltered(true);
        afterPosts = 0;
    }

    // Every record as "nome=valor:dobro", natural order, whatever the filter.
    QStringList All()
    {
        // ForEachRecord visits hidden records too, so a replacement is checked whole and not just
        // through the filter.
        QStringList all;
        table.ForEachRecord([&] {
            // DisplayText writes numbers with a decimal comma and nulls as empty text, which is
            // why rows read like "fabian=1,5:3" or "jo=:0".
            all << table.Fields(0)->AsString() + QLatin1Char('=') + table.Fields(1)->DisplayText() + QLatin1Char(':') +
                       table.Fields(2)->DisplayText();
        });
        return all;
    }

    // The visible records' names, in the table's order.
    QStringList Visible()
    {
        QStringList names;
        // First to Eof walks only the visible records, in the order of the current index.
        for (table.First(); !table.Eof(); table.Next())
            names << table.Fields(0)->AsString();
        return names;
    }

    // The records the file holds.
    QStringList Saved()
    {
        // A second table with the same name and fields reads the file back, so the check sees what
        // was written to disk rather than what is in memory.
        TTable copy(table.Name());
        for (const TFieldDef& def : table.FieldDefs())
            copy.AddField(def);
        // Pointing at the same file name is what makes Open load the saved records.
        copy.SetFileName(table.FileName());
        copy.Open();
        QStringList all;
        copy.ForEachRecord(
            [&] { all << copy.Fields(0)->AsString() + QLatin1Char('=') + copy.Fields(1)->DisplayText(); });
        return all;
    }
};

} // namespace

// Registers the row list as a metatype so QTest data columns can carry it.
Q_DECLARE_METATYPE(Rows)

class TestReplaceRows final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesEveryRecordWithOneSave_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("visible");
        // One row replaces three, so the old records do not survive beside the new one.
        QTest::addRow("fewer rows") << Rows{{"davi", 4.0}} << QStringList{"davi=4:8"} << QStringList{"davi"};
        // eva's Valor of 0 is not positive, so she is kept in the table but hidden; the visible
        // two come out in Nome order.
        QTest::addRow("as many rows") << Rows{{"zeca", 1.0}, {"eva", 0.0}, {"duda", 2.0}}
                                      << QStringList{"zeca=1:2", "eva=0:0", "duda=2:4"} << QStringList{"duda", "zeca"};
        // fabiana is cut to the field's six characters, and gil's negative value keeps him hidden.
        QTest::addRow("more rows, text cut to its size")
            << Rows{{"fabiana", 1.5}, {"eli", 2.0}, {"gil", -1.0}, {"hugo", 3.0}, {"ivo", 4.0}}
            << QStringList{"fabian=1,5:3", "eli=2:4", "gil=-1:-2", "hugo=3:6", "ivo=4:8"}
            << QStringList{"eli", "fabian", "hugo", "ivo"};
        // A row shorter than the field list leaves the later fields null: Valor is empty, Dobro
        // reads 0, and the filter hides the record.
        QTest::addRow("a short row leaves the rest empty") << Rows{{"jo"}} << QStringList{"jo=:0"} << QStringList{};
    }

    void replacesEveryRecordWithOneSave()
    {
        QFETCH(Rows, rows);
        QFETCH(QStringList, all);
        QFETCH(QStringList, visible);
        Fixture f;
        // Created after the fixture, so the seeding saves are not counted and one save means one
        // write for the whole replacement.
        FileReplaceCounter saves(f.dir.path(), QStringLiteral("Teste.cds"));
        // DataChanged is expected exactly once, as a single reset for all rows rather than one
        // change per row.
        QSignalSpy resets(&f.table, &TTable::DataChanged);

        ReplaceRows(f.table, rows);

        QCOMPARE(f.All(), all);
        // The file should hold the same records without the calculated part: the expression strips
        // everything from the colon on.
        QCOMPARE(f.Saved(), QStringList(all).replaceInStrings(QRegularExpression(QStringLiteral(":.*")), QString()));
        QCOMPARE(saves.Count(), 1);
        // No AfterPost calls during the replacement, yet one save, so the rows are written once by
        // ReplaceRows itself.
        QCOMPARE(f.afterPosts, 0);
        QCOMPARE(resets.count(), 1);
        // The saved file matches the table, so no changes are left pending.
        QVERIFY(!f.table.ChangesPending());
        // Filter and index are expected to be as they were before the call.
        QVERIFY(f.table.Filtered());
        QCOMPARE(f.table.IndexName(), QStringLiteral("PorNome"));
        QCOMPARE(f.Visible(), visible);
        // The handler is back: the next post saves as before.
        f.table.Append();
        f.table.Fields(0)->SetAsString(QStringLiteral("novo"));
        f.table.Post();
        QCOMPARE(f.afterPosts, 1);
    }

    // A row the table refuses (here a required value left empty) anywhere in
    // the list brings the old records back; the file is not written.
    void refusedRowRestoresTheOldRecords_data()
    {
        QTest::addColumn<Rows>("rows");
        // A null Nome breaks the required rule on the very first row.
        QTest::addRow("first row") << Rows{{QVariant(), 1.0}, {"davi", 2.0}};
        // The refused row comes after more new rows than the table had records, so the old records
        // must come back even after being outnumbered.
        QTest::addRow("past the old records")
            << Rows{{"davi", 1.0}, {"eva", 2.0}, {"fabi", 3.0}, {"gil", 4.0}, {QVariant(), 5.0}};
        // "muito" cannot be read as a number for the Float field, which is refused as well.
        QTest::addRow("a value of the wrong type") << Rows{{"davi", 1.0}, {"eva", QStringLiteral("muito")}};
    }

    void refusedRowRestoresTheOldRecords()
    {
        QFETCH(Rows, rows);
        Fixture f;
        const QStringList before = f.All();
        FileReplaceCounter saves(f.dir.path(), QStringLiteral("Teste.cds"));

        // The error carries the table's name as its prefix, like every table error.
        QVERIFY(ErrorOf<EDatabaseError>([&] { ReplaceRows(f.table, rows); }).startsWith(QStringLiteral("cdsTeste: ")));

        // Every old record comes back, including the hidden bia, and the file is never written.
        QCOMPARE(f.All(), before);
        QCOMPARE(saves.Count(), 0);
        // The table is back in Browse state, so no half-entered record is left in the edit buffer.
        QCOMPARE(f.table.State(), TDataSetState::Browse);
        // Filter and order are intact: only ana and carlos visible, in Nome order.
        QCOMPARE(f.Visible(), (QStringList{"ana", "carlos"}));
        QVERIFY(f.table.AfterPost);
    }

    // Each row names a situation in which ReplaceRows refuses before changing anything, and the
    // exact message expected.
    void refusesWhatItCannotUndo_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("error");
        QTest::addRow("closed") << "closed"
                                << "cdsTeste: Cannot perform this operation on a closed dataset";
        // An Append that was not posted counts as an edit in progress; ReplaceRows refuses rather
        // than posting or discarding it.
        QTest::addRow("edit in progress") << "editing"
                                          << "cdsTeste: a tabela está em edição; as linhas não foram substituídas";
        // A read-only auto-increment field cannot be given row values, so the call is refused.
        QTest::addRow("read-only field") << "readOnly"
                                         << "cdsTeste: Field 'Codigo' cannot be modified";
    }

    void refusesWhatItCannotUndo()
    {
        QFETCH(QString, situation);
        QFETCH(QString, error);
        QTemporaryDir dir;
        TTable table(QStringLiteral("cdsTeste"));
        // Codigo is added first only in the read-only case, so the row's single value would land
        // on it.
        if (situation == QLatin1String("readOnly"))
            table.AddField(TFieldDef{QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true});
        table.AddField(TFieldDef{QStringLiteral("Nome"), TFieldType::String, 6});
        table.SetFileName(dir.filePath(QStringLiteral("Teste.cds")));
        // The closed case never creates the dataset, so the table stays inactive.
        if (situation != QLatin1String("closed"))
            table.CreateDataSet();
        if (situation == QLatin1String("editing"))
            table.Append();
        QCOMPARE(ErrorOf<EDatabaseError>([&] { ReplaceRows(table, Rows{{"ana"}}); }), error);
        // No situation may leave a file behind: the refusal comes before any save.
        QVERIFY(!QFile::exists(table.FileName()));
    }
};

QTEST_GUILESS_MAIN(TestReplaceRows)
#include "tst_replacerows.moc"
