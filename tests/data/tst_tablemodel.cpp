// The Qt model over a table: what it shows, how it follows the table, how it
// holds still while the table's controls are disabled, and that it survives
// its table.

#include "core/Errors.h"
#include "data/Table.h"
#include "data/TableModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Builds a data-kind field definition; the flag after readOnly is always passed as false here.
TFieldDef Data(const QString& name, TFieldType type, int size = 0, bool readOnly = false)
{
    return TFieldDef{name, type, size, readOnly, false, TFieldKind::Data};
}

// Codigo, Nome String(20), Valor Float shown as money; records 1..count.
std::unique_ptr<TTable> MakeTable(int count)
{
    auto table = std::make_unique<TTable>(QStringLiteral("cdsTeste"));
    table->AddField(Data(QStringLiteral("Codigo"), TFieldType::AutoInc, 0, true));
    table->AddField(Data(QStringLiteral("Nome"), TFieldType::String, 20));
    // Valor is kept as a pointer so the loop can set it without a lookup; its DisplayFormat
    // decides the text the model shows, so 1000.5 reads as "R$ 1.000,50".
    TField* valor = table->AddField(Data(QStringLiteral("Valor"), TFieldType::Float));
    valor->DisplayFormat = QStringLiteral("'R$' #,0.00");
    // Registers a descending index on Valor; it has no effect until SetIndexName selects it.
    table->AddIndex(QStringLiteral("Desc"), QStringLiteral("Valor"), true);
    table->CreateDataSet();
    for (int i = 1; i <= count; ++i) {
        table->Append();
        table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("nome %1").arg(i));
        // Record i gets Valor i * 1000.5, so records 1, 2 and 3 hold 1000.5, 2001 and 3001.5; the
        // filters below rely on these numbers.
        valor->SetAsFloat(i * 1000.5);
        table->Post();
    }
    return table;
}

// Each entry is field name, header title, cell alignment and header alignment. The order differs
// from the table's, so model column 0 is field 2 (Valor) and column 1 is field 1 (Nome), while
// "Inexistente" matches no field.
QVector<TTableModel::Column> Columns()
{
    return {
        {QStringLiteral("Valor"), QStringLiteral("Custo"), Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter},
        {QStringLiteral("Nome"), QStringLiteral("Usuário"), Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft},
        {QStringLiteral("Inexistente"), QStringLiteral("?"), Qt::AlignLeft, Qt::AlignLeft},
    };
}

// Reads the display role, which is the formatted text rather than the raw value.
QString Text(const TTableModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

} // namespace

class TstTableModel final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void presentsVisibleRows();
    void followsTheTable_data();
    void followsTheTable();
    void editInPlaceUpdatesOneRow();
    void holdsStillWhileControlsAreDisabled();
    void frozenViewRepaintsSafely();
    void tableDestroyedFirst_data();
    void tableDestroyedFirst();
};

void TstTableModel::presentsVisibleRows()
{
    auto table = MakeTable(3);
    TTableModel model(table.get(), Columns());
    // The tester checks the model's consistency after every signal for as long as it lives, and it
    // reports failures through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.Table(), table.get());
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    // The model is flat, so a valid index has no children.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(Text(model, 0, 0), QStringLiteral("R$ 1.000,50"));
    QCOMPARE(Text(model, 2, 1), QStringLiteral("nome 3"));
    QVERIFY(!model.data(model.index(0, 2)).isValid()); // a column without a field
    QCOMPARE(model.FieldIndex(0), 2);
    QCOMPARE(model.FieldIndex(1), 1);
    // Both a column that names no field and a column past the end map to -1.
    QCOMPARE(model.FieldIndex(2), -1);
    QCOMPARE(model.FieldIndex(3), -1);

    QCOMPARE(qvariant_cast<Qt::Alignment>(model.data(model.index(0, 0), Qt::TextAlignmentRole)),
             Qt::AlignRight | Qt::AlignVCenter);
    // Alignment must also survive a plain toInt conversion, which is how some views read this
    // role.
    QCOMPARE(Qt::Alignment(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt()),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Custo"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Usuário"));
    QCOMPARE(qvariant_cast<Qt::Alignment>(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole)), Qt::AlignCenter);
    QCOMPARE(qvariant_cast<Qt::Alignment>(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)), Qt::AlignLeft);

    // The table's order, and only what its filter lets through.
    table->SetIndexName(QStringLiteral("Desc"));
    // Under Desc, row 0 is the record with the highest Valor, which is record 3.
    QCOMPARE(Text(model, 0, 1), QStringLiteral("nome 3"));
    TField* valor = table->FieldByName(QStringLiteral("Valor"));
    table->OnFilterRecord = [valor](TTable*) { return valor->AsFloat() < 2500; };
    table->SetFiltered(true);
    // Filtering for values below 2500 keeps 1000.5 and 2001, so two rows remain and they stay in
    // Desc order.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Text(model, 0, 1), QStringLiteral("nome 2"));
    // A row past the filtered end reads as an invalid value.
    QVERIFY(!model.data(model.index(2, 1)).isValid());
}

// change selects a branch of the switch in followsTheTable, and rows is the count expected
// afterwards.
void TstTableModel::followsTheTable_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("rows");

    QTest::addRow("append") << 0 << 4;
    QTest::addRow("delete") << 1 << 2;
    QTest::addRow("index") << 2 << 3;
    // Only record 3 (3001.5) passes the filter for values above 3000.
    QTest::addRow("filter") << 3 << 1;
    QTest::addRow("post that moves a record") << 4 << 3;
    QTest::addRow("close") << 5 << 0;
}

void TstTableModel::followsTheTable()
{
    QFETCH(int, change);
    QFETCH(int, rows);

    auto table = MakeTable(3);
    TTableModel model(table.get(), Columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spy is connected after setup, so it counts only the change under test, and each change
    // must arrive as exactly one reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    TField* valor = table->FieldByName(QStringLiteral("Valor"));

    switch (change) {
    case 0:
        table->Append();
        valor->SetAsFloat(1);
        table->Post();
        break;
    // Removes the current record, so three rows become two.
    case 1: table->Delete(); break;
    case 2: table->SetIndexName(QStringLiteral("Desc")); break;
    case 3:
        table->OnFilterRecord = [valor](TTable*) { return valor->AsFloat() > 3000; };
        table->SetFiltered(true);
        break;
    case 4:
        table->SetIndexName(QStringLiteral("Desc"));
        // Drops the reset caused by the index change, so that only the post is counted.
        resets.clear();
        // Under Desc the last record holds the lowest value, 1000.5; raising it to 99999 moves it
        // to row 0, and a change of position needs a reset rather than a dataChanged.
        table->Last();
        table->Edit();
        valor->SetAsFloat(99999);
        table->Post();
        QCOMPARE(Text(model, 0, 0), QStringLiteral("R$ 99.999,00"));
        break;
    // A closed table shows no rows.
    case 5: table->Close(); break;
    }
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), rows);
}

void TstTableModel::editInPlaceUpdatesOneRow()
{
    auto table = MakeTable(3);
    TTableModel model(table.get(), Columns());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // RecNo counts from 1, so record 2 is model row 1.
    table->SetRecNo(2);
    table->Edit();
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("outro"));
    table->Post();
    QCOMPARE(resets.count(), 0);
    // An edit that does not move the record gives one dataChanged that spans every column of its
    // row, from index (1, 0) to (1, 2), and no reset.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 2));
    QCOMPARE(Text(model, 1, 1), QStringLiteral("outro"));
}

void TstTableModel::holdsStillWhileControlsAreDisabled()
{
    auto table = MakeTable(5);
    TTableModel model(table.get(), Columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // With controls disabled the model stops following the table, and three deletes plus an edit
    // take place unseen.
    table->DisableControls();
    table->First();
    for (int i = 0; i < 3; ++i)
        table->Delete();
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("editado"));
    table->Post();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changed.count(), 0);
    // Only two records remain, yet the view still sees five rows.
    QCOMPARE(model.rowCount(), 5); // what the view was last told
    // Rows 2 to 4 no longer exist and must read as empty instead of reaching past the table's end.
    for (int row = 2; row < 5; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            QVERIFY(!model.data(model.index(row, column)).isValid()); // gone rows read as empty

    // Enabling controls again catches the model up with a single reset.
    table->EnableControls();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Text(model, 0, 1), QStringLiteral("editado"));
}

void TstTableModel::frozenViewRepaintsSafely()
{
    auto table = MakeTable(50);
    TTableModel model(table.get(), Columns());
    QTableView view;
    view.setModel(&model);
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    table->DisableControls();
    table->First();
    // Deletes until the table is empty, leaving the view with 50 stale rows.
    while (!table->IsEmpty())
        table->Delete();
    view.grab(); // paints all 50 rows it knows, none of which exists any more
    table->EnableControls();
    QCOMPARE(view.model()->rowCount(), 0);
    // After the reset the view paints an empty grid.
    view.grab();
}

void TstTableModel::tableDestroyedFirst_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addRow("controls enabled") << false;
    QTest::addRow("controls disabled") << true;
}

void TstTableModel::tableDestroyedFirst()
{
    QFETCH(bool, disabled);
    auto table = MakeTable(3);
    TTableModel model(table.get(), Columns());
    QTableView view;
    view.setModel(&model);
    if (disabled)
        table->DisableControls();
    // The spy is connected after DisableControls, so it sees only the reset caused by destroying
    // the table.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Destroying the table must reset the model and clear its table pointer, even while controls
    // are disabled.
    table.reset();
    QCOMPARE(resets.count(), 1);
    QVERIFY(!model.Table());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    // Headers come from Columns and not from the table, so they outlive it.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Custo"));
    // The view must still paint with no table behind the model.
    view.grab();
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstTableModel)
#include "tst_tablemodel.moc"
