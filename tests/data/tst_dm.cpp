/*
 * Exercises TDM, the data module whose four tables, Acessos, Config, Tarifas and Usuarios, are
 * stored as JSON files under the program folder's Dados folder. Most tests take a fresh folder and
 * module from ProgramFolderFixture, then add accesses, edit and post, and read the files back to
 * see what each operation writes and when. Two tests open a TDM on a hand-made folder to see how a
 * settings file without a row and a damaged file are handled. DialogRecorder collects the error
 * and information boxes the module raises, and displayed values follow the Brazilian settings set
 * before each test.
 */
#include "core/Format.h"
#include "data/uDM.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

QJsonObject ReadJson(const QString& path)
{
    // Bytes that are not a JSON object give an empty object, so the lookups that follow find
    // nothing instead of failing.
    return QJsonDocument::fromJson(ReadBytes(path)).object();
}

// The rows of Acessos.cds as written, in file order.
QJsonArray SavedRows(const ProgramFolderFixture& f)
{
    return ReadJson(f.DataFile(QStringLiteral("Acessos.cds"))).value(QStringLiteral("rows")).toArray();
}

} // namespace

class TestDM final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The display texts checked below use Brazilian separators and currency, so the settings are
    // set again before each test.
    void init() { SetFormatSettings(TFormatSettings::Brazilian()); }

    void newInstallationCreatesItsFiles()
    {
        DialogRecorder dialogs;
        ProgramFolderFixture f;
        // A new installation raises no error box.
        QCOMPARE(dialogs.Errors(), QStringList());
        for (const char* name : {"Acessos.cds", "Config.cds", "Tarifas.cds", "Usuarios.cds"})
            QVERIFY2(QFile::exists(f.DataFile(QString::fromLatin1(name))), name);

        // The empty tables carry their field definitions.
        const QJsonObject acessos = ReadJson(f.DataFile(QStringLiteral("Acessos.cds")));
        QStringList names;
        for (const QJsonValue& field : acessos.value(QStringLiteral("fields")).toArray())
            names << field.toObject().value(QStringLiteral("name")).toString();
        // The field order matters, because later tests read a row's columns by position, for
        // example the user at index 7.
        QCOMPARE(names, (QStringList{"Codigo", "Inicio", "Fim", "Custo", "Economia", "Duracao", "Pulsos", "Usuario"}));
        QCOMPARE(acessos.value(QStringLiteral("rows")).toArray().size(), 0);

        // Settings and tariffs come from the shipped copies, byte for byte.
        QCOMPARE(ReadBytes(f.DataFile(QStringLiteral("Config.cds"))),
                 ReadBytes(QStringLiteral(":/defaults/Dados/Config.cds")));
        // The copy on disk must be writable, unlike its source in the read-only resources.
        QVERIFY(QFileInfo(f.DataFile(QStringLiteral("Config.cds"))).isWritable());
        QCOMPARE(f.dm.cdsConfig->RecordCount(), 1);
        QCOMPARE(f.dm.cdsConfigMinutosPulso->AsInteger(), 4);
        QCOMPARE(f.dm.cdsConfigDiaFechaConta->AsInteger(), 20);
        QCOMPARE(f.dm.cdsConfigTempoEspera->AsInteger(), 60);
        QCOMPARE(f.dm.cdsConfigPortaModem->AsString(), QStringLiteral("COM2"));
        QVERIFY(f.dm.cdsConfigInformarGastos->AsBoolean());
        QVERIFY(!f.dm.cdsConfigBloquearInternet->AsBoolean());
        QVERIFY(!f.dm.cdsConfigAtualizarHora->AsBoolean());
        QVERIFY(!f.dm.cdsConfigAtualizarTarifa->AsBoolean());
        QCOMPARE(f.dm.cdsConfigSenhaSeguranca->AsString(), QString());
    }

    void shippedTariffsCoverEveryState()
    {
        ProgramFolderFixture f;
        TTable* t = f.dm.cdsTarifas;
        QSet<QString> states;
        QStringList order;
        QString previous;
        bool selectedFound = false;
        for (t->First(); !t->Eof(); t->Next()) {
            const QString code = f.dm.cdsTarifasCodigoTarifa->AsString();
            // Each tariff code has five characters and its first two name the state, so the set
            // counts 27 distinct states.
            QCOMPARE(code.size(), 5);
            states << code.left(2);
            // A state name is appended only when it differs from the previous row's, so each
            // grouped state appears once in order.
            if (f.dm.cdsTarifasEstado->AsString() != previous)
                order << f.dm.cdsTarifasEstado->AsString();
            previous = f.dm.cdsTarifasEstado->AsString();
            QVERIFY(f.dm.cdsTarifasTarifa->AsFloat() > 0.05 && f.dm.cdsTarifasTarifa->AsFloat() < 0.3);
            QVERIFY(!f.dm.cdsTarifasOperadora->AsString().isEmpty());
            // The tariff whose code the settings select must carry the same rate that the settings
            // keep.
            if (code == f.dm.cdsConfigEstadoSelecionado->AsString()) {
                selectedFound = true;
                QCOMPARE(f.dm.cdsTarifasTarifa->AsFloat(), f.dm.cdsConfigTarifaSelecionada->AsFloat());
            }
        }
        QCOMPARE(states.size(), 27);
        // In the order people read them: accents do not push "Pará" after "Paraná".
        QCOMPARE(order.mid(12, 5), (QStringList{"Minas Gerais", "Pará", "Paraíba", "Paraná", "Pernambuco"}));
        QCOMPARE(order.first(), QStringLiteral("Acre"));
        QCOMPARE(order.last(), QStringLiteral("Tocantins"));
        QVERIFY(selectedFound);
        // The tariff is shown with the Brazilian currency prefix.
        QCOMPARE(f.dm.cdsTarifasTarifa->DisplayText().left(3), QStringLiteral("R$ "));
    }

    void accessLogOrder()
    {
        ProgramFolderFixture f;
        f.AddAccess("a", 38000.5, 38000.6);
        f.AddAccess("b", 38002.5, 38002.6);
        // The accesses are added out of date order, a on day 38000, c on 38001 and b on 38002, and
        // are then read back from the file by a fresh module.
        f.AddAccess("c", 38001.5, 38001.6);

        TDM reopened;
        reopened.DataModuleCreate(f.Path());
        TTable* t = reopened.cdsAcessos;
        QCOMPARE(t->IndexName(), TDM::AcessosIndex);
        QStringList order;
        for (t->First(); !t->Eof(); t->Next())
            order << reopened.cdsAcessosUsuario->AsString();
        // With the access index the latest start comes first, giving b, c, a.
        QCOMPARE(order, (QStringList{"b", "c", "a"}));

        t->SetIndexName(QString());
        order.clear();
        for (t->First(); !t->Eof(); t->Next())
            order << reopened.cdsAcessosUsuario->AsString() + QString::number(reopened.cdsAcessosCodigo->AsInteger());
        // Without the index the records come in the order they were added, with codes numbered 1,
        // 2, 3.
        QCOMPARE(order, (QStringList{"a1", "b2", "c3"}));
    }

    void derivedFields_data()
    {
        QTest::addColumn<double>("inicio");
        QTest::addColumn<double>("fim");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<QString>("dataInicio");
        QTest::addColumn<QString>("horaInicio");
        QTest::addColumn<QString>("dataFim");
        QTest::addColumn<QString>("horaFim");
        // Dates are day counts with the time of day as the fraction, so seconds are added as
        // n/86400.
        const double t = EncodeDateTime(2003, 2, 19, 21, 43, 20);
        QTest::addRow("no duration") << t << t << "0 h. e 0 min."
                                     << "19/02/2003"
                                     << "21:43:20"
                                     << "19/02/2003"
                                     << "21:43:20";
        // 90 seconds shows as 2 minutes, so a part of a minute counts as a whole one in the
        // duration text.
        QTest::addRow("90 seconds") << t << t + 90.0 / 86400 << "0 h. e 2 min."
                                    << "19/02/2003"
                                    << "21:43:20"
                                    << "19/02/2003"
                                    << "21:44:50";
        // An end three hours later moves the end date on to the next day.
        QTest::addRow("across midnight") << t << t + 3.0 / 24 << "3 h. e 1 min."
                                         << "19/02/2003"
                                         << "21:43:20"
                                         << "20/02/2003"
                                         << "00:43:20";
    }

    void derivedFields()
    {
        QFETCH(double, inicio);
        QFETCH(double, fim);
        ProgramFolderFixture f;
        f.AddAccess("u", inicio, fim);
        QTEST(f.dm.cdsAcessosDuracaoStr->AsString(), "duracao");
        QTEST(f.dm.cdsAcessosDataInicio->DisplayText(), "dataInicio");
        QTEST(f.dm.cdsAcessosHoraInicio->DisplayText(), "horaInicio");
        QTEST(f.dm.cdsAcessosDataFim->DisplayText(), "dataFim");
        QTEST(f.dm.cdsAcessosHoraFim->DisplayText(), "horaFim");
        // DataInicio holds the date alone, without the time of day.
        QCOMPARE(f.dm.cdsAcessosDataInicio->AsDateTime(), DateOf(inicio));
    }

    void displayFormats()
    {
        ProgramFolderFixture f;
        f.AddAccess("u", 38000.5, 38000.6, 1234.5, 7, 0.22);
        // Cost has a thousands dot, a decimal comma and four decimals, so 1234.5 shows as R$
        // 1.234,5000.
        QCOMPARE(f.dm.cdsAcessosCusto->DisplayText(), QStringLiteral("R$ 1.234,5000"));
        QCOMPARE(f.dm.cdsAcessosEconomia->DisplayText(), QStringLiteral("0,2200"));
        // Pulses are padded to three digits, so 7 shows as 007.
        QCOMPARE(f.dm.cdsAcessosPulsos->DisplayText(), QStringLiteral("007"));
    }

    void accessFilter_data()
    {
        QTest::addColumn<QString>("filtroUsuario");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<double>("offset"); // Inicio relative to the period, in days
        QTest::addColumn<bool>("accepted");
        // The period is (10, 20]: the lower bound exclusive, the upper inclusive.
        QTest::addRow("inside, everyone") << "Todos"
                                          << "ana" << 15.0 << true;
        QTest::addRow("at the lower bound") << "Todos"
                                            << "ana" << 10.0 << false;
        QTest::addRow("just after the lower bound") << "Todos"
                                                    << "ana" << 10.0 + 1.0 / 86400 << true;
        QTest::addRow("at the upper bound") << "Todos"
                                            << "ana" << 20.0 << true;
        QTest::addRow("after the upper bound") << "Todos"
                                               << "ana" << 20.0 + 1.0 / 86400 << false;
        QTest::addRow("the user") << "ana"
                                  << "ana" << 15.0 << true;
        QTest::addRow("another user") << "ana"
                                      << "bia" << 15.0 << false;
        QTest::addRow("user differs in case") << "Ana"
                                              << "ana" << 15.0 << false;
        QTest::addRow("'todos' is a user name") << "todos"
                                                << "ana" << 15.0 << false;
        QTest::addRow("user named todos") << "todos"
                                          << "todos" << 15.0 << true;
        QTest::addRow("the user, outside") << "ana"
                                           << "ana" << 25.0 << false;
    }

    void accessFilter()
    {
        QFETCH(QString, filtroUsuario);
        QFETCH(QString, usuario);
        QFETCH(double, offset);
        QFETCH(bool, accepted);
        ProgramFolderFixture f;
        const double base = 38000;
        // Each access lasts 0.01 day, but only its start is tested against the period, as the
        // upper-bound row shows.
        f.AddAccess(usuario, base + offset, base + offset + 0.01);
        f.dm.FiltroUsuario = filtroUsuario;
        f.dm.InicioPeriodo = base + 10;
        f.dm.FimPeriodo = base + 20;
        f.dm.cdsAcessos->SetFiltered(true);
        // RecordCount here counts only the records that the filter accepts.
        QCOMPARE(f.dm.cdsAcessos->RecordCount(), accepted ? 1 : 0);
    }

    void longUserNameIsCut()
    {
        ProgramFolderFixture f;
        const QString name = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        f.AddAccess(name, 38000.5, 38000.6);
        // The 36-character name is cut to its first 30 characters, both in the table and in the
        // file, where the user is column 7 of the row.
        QCOMPARE(f.dm.cdsAcessosUsuario->AsString(), name.left(30));
        QCOMPARE(SavedRows(f).at(0).toArray().at(7).toString(), name.left(30));
        f.dm.FiltroUsuario = name;
        f.dm.InicioPeriodo = 0;
        f.dm.FimPeriodo = 1e6;
        f.dm.cdsAcessos->SetFiltered(true);
        // Filtering by the full name finds nothing, because the stored name is the shortened one.
        QCOMPARE(f.dm.cdsAcessos->RecordCount(), 0);
    }

    void everyPostIsSaved()
    {
        ProgramFolderFixture f;
        const QString config = f.DataFile(QStringLiteral("Config.cds"));
        f.EditConfig([](TDM& dm) { dm.cdsConfigMinutosPulso->SetAsInteger(7); });
        // A single Post writes the settings file at once, and MinutosPulso sits at column 7 of its
        // only row.
        QCOMPARE(ReadJson(config).value(QStringLiteral("rows")).toArray().at(0).toArray().at(7).toInt(), 7);

        f.dm.cdsUsuarios->Append();
        f.dm.cdsUsuariosNome->SetAsString(QStringLiteral("joao"));
        f.dm.cdsUsuarios->Post();
        QCOMPARE(ReadJson(f.DataFile(QStringLiteral("Usuarios.cds"))).value(QStringLiteral("rows")).toArray().size(),
                 1);

        f.dm.cdsTarifas->Edit();
        f.dm.cdsTarifasTarifa->SetAsFloat(0.2);
        f.dm.cdsTarifas->Post();
        // After the edit, the tariffs file no longer matches the shipped copy byte for byte.
        QVERIFY(ReadBytes(f.DataFile(QStringLiteral("Tarifas.cds"))) !=
                ReadBytes(QStringLiteral(":/defaults/Dados/Tarifas.cds")));
    }

    void deletionReachesTheFileLater()
    {
        ProgramFolderFixture f;
        f.AddAccess("a", 38000.5, 38000.6);
        f.AddAccess("b", 38001.5, 38001.6);
        f.dm.cdsAcessos->First();
        f.dm.cdsAcessos->Delete();
        // A deletion alone does not rewrite the file, so the deleted row is still there.
        QCOMPARE(SavedRows(f).size(), 2);
        f.AddAccess("c", 38002.5, 38002.6);
        QCOMPARE(SavedRows(f).size(), 2);

        f.dm.cdsAcessos->First();
        f.dm.cdsAcessos->Delete();
        QCOMPARE(SavedRows(f).size(), 2);
        f.dm.CloseTables();
        // Closing the tables writes the pending deletions, leaving only the one access that was
        // not deleted.
        QCOMPARE(SavedRows(f).size(), 1);
    }

    void editOfEmptySettingsCreatesTheRow()
    {
        ProgramFolderFixture f;
        f.dm.cdsConfig->First();
        f.dm.cdsConfig->Delete();
        QCOMPARE(f.dm.cdsConfig->RecordCount(), 0);
        // Edit on an empty settings table starts a row, which the Post below adds.
        f.dm.cdsConfig->Edit();
        f.dm.cdsConfigDiaFechaConta->SetAsInteger(5);
        f.dm.cdsConfig->Post();
        QCOMPARE(f.dm.cdsConfig->RecordCount(), 1);
        QCOMPARE(f.dm.cdsConfigDiaFechaConta->AsInteger(), 5);
    }

    void settingsFileWithoutARowGetsTheShippedOne()
    {
        DialogRecorder dialogs;
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Dados/Config.cds");
        const QJsonObject shipped =
            QJsonDocument::fromJson(ReadBytes(QStringLiteral(":/defaults/Dados/Config.cds"))).object();
        QJsonObject empty = shipped;
        // These are the shipped settings with their rows emptied, so the missing row is the only
        // difference.
        empty.insert(QStringLiteral("rows"), QJsonArray());
        QVERIFY(WriteBytes(path, QJsonDocument(empty).toJson()));

        TDM dm;
        dm.DataModuleCreate(folder.path());
        QCOMPARE(dialogs.Errors(), QStringList());
        QCOMPARE(dm.cdsConfig->RecordCount(), 1);
        QCOMPARE(dm.cdsConfigMinutosPulso->AsInteger(), 4);
        QCOMPARE(dm.cdsConfigDiaFechaConta->AsInteger(), 20);
        QCOMPARE(dm.cdsConfigEstadoSelecionado->AsString(), QStringLiteral("SP001"));
        // Filling in the row leaves no change pending.
        QVERIFY(!dm.cdsConfig->ChangesPending());
        // Written at once: the file holds the shipped row.
        QCOMPARE(ReadJson(path).value(QStringLiteral("rows")), shipped.value(QStringLiteral("rows")));

        // The first edit then changes one setting and keeps the others.
        dm.cdsConfig->Edit();
        dm.cdsConfigDiaFechaConta->SetAsInteger(5);
        dm.cdsConfig->Post();
        QCOMPARE(dm.cdsConfigMinutosPulso->AsInteger(), 4);
        // The selected rate still matches the shipped row, which holds it at column 5.
        QCOMPARE(dm.cdsConfigTarifaSelecionada->AsFloat(),
                 shipped.value(QStringLiteral("rows")).toArray().at(0).toArray().at(5).toDouble());
    }

    void userWithoutNameIsRefusedOnce()
    {
        DialogRecorder dialogs;
        ProgramFolderFixture f;
        f.dm.cdsUsuarios->Append();
        f.dm.cdsUsuariosNome->SetAsString(QString());
        // An empty name aborts the post after one information box, and the record stays in insert
        // mode so the user can finish it.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.dm.cdsUsuarios->Post());
        QCOMPARE(dialogs.Infos(), QStringList{QStringLiteral("Não é possível dar permissão a um usuário sem nome.")});
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Insert);
        // Through the central mechanism no second box appears.
        RunGuarded([&] { f.dm.cdsUsuarios->Post(); });
        QCOMPARE(dialogs.Errors(), QStringList());
        f.dm.cdsUsuariosNome->SetAsString(QStringLiteral("maria"));
        f.dm.cdsUsuarios->Post();
        QCOMPARE(f.dm.cdsUsuarios->RecordCount(), 1);
    }

    void otherPostErrorsTakeTheirCourse()
    {
        ProgramFolderFixture f;
        const EDatabaseError other(QStringLiteral("cdsUsuarios: something else"));
        // Only the empty-name error is handled; any other post error returns Fail and takes its
        // usual course.
        QCOMPARE(f.dm.cdsUsuariosPostError(f.dm.cdsUsuarios, other), TDataAction::Fail);
    }

    void damagedFilesAreReportedAndKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // Each row damages one file, and the error names that table with the same message whatever
        // the damage.
        QTest::addRow("corrupt log") << "Acessos.cds" << QByteArray("{\"format\":\"Pulsim.Tab")
                                     << "cdsAcessos: Missing data provider or data packet.";
        QTest::addRow("empty log") << "Acessos.cds" << QByteArray()
                                   << "cdsAcessos: Missing data provider or data packet.";
        QTest::addRow("foreign users") << "Usuarios.cds" << QByteArray("{\"hello\": [1, 2, 3]}")
                                       << "cdsUsuarios: Missing data provider or data packet.";
        QTest::addRow("binary settings") << "Config.cds" << QByteArray("\x00\x01\x02\xff", 4)
                                         << "cdsConfig: Missing data provider or data packet.";
    }

    void damagedFilesAreReportedAndKept()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        DialogRecorder dialogs;
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Dados/") + file;
        QVERIFY(WriteBytes(path, content));
        {
            TDM dm;
            dm.DataModuleCreate(folder.path());
            QCOMPARE(dialogs.Errors(), QStringList{error});
            // The other tables open all the same.
            int open = 0;
            for (TTable* t : {dm.cdsAcessos, dm.cdsConfig, dm.cdsTarifas, dm.cdsUsuarios})
                open += t->Active() ? 1 : 0;
            // Three of the four tables open, and the damaged one stays closed.
            QCOMPARE(open, 3);
            // Settings still apply: the shipped ones stand in for a damaged file.
            QCOMPARE(dm.Setting(dm.cdsConfigMinutosPulso).AsInteger(), 4);
            QCOMPARE(dm.Setting(dm.cdsConfigDiaFechaConta).AsInteger(), 20);
            // Opening and closing the tables again must not save over the damaged file.
            dm.OpenTables();
            dm.CloseTables();
        }
        // The check runs after the module is destroyed, so anything written on the way out would
        // show here.
        QCOMPARE(ReadBytes(path), content);
    }

    void failedSaveIsReportedAndRetried()
    {
        DialogRecorder dialogs;
        ProgramFolderFixture f;
        const QString data = f.Path() + QStringLiteral("/Dados");
        const QString aside = f.Path() + QStringLiteral("/Dados.aside");
        // Moving the data folder aside and putting a file in its place makes every save fail.
        QVERIFY(QDir().rename(data, aside));
        QVERIFY(WriteBytes(data, "not a folder"));

        f.AddAccess("a", 38000.5, 38000.6);
        QCOMPARE(dialogs.Errors().size(), 1);
        // The error box names the table whose save failed.
        QVERIFY(dialogs.Errors().at(0).startsWith(QStringLiteral("cdsAcessos: ")));
        QCOMPARE(f.dm.cdsAcessos->RecordCount(), 1);
        // The record stays in the table, with its change pending for a later save.
        QVERIFY(f.dm.cdsAcessos->ChangesPending());

        QVERIFY(QFile::remove(data));
        QVERIFY(QDir().rename(aside, data));
        f.AddAccess("b", 38001.5, 38001.6);
        // The next post saves both records, including the one whose save failed before.
        QVERIFY(!f.dm.cdsAcessos->ChangesPending());
        QCOMPARE(SavedRows(f).size(), 2);
    }

    void periodTotals()
    {
        ProgramFolderFixture f;
        f.AddAccess("a", 100.25, 100.5, 0.11, 1, 0.0);
        f.AddAccess("b", 101.25, 101.5, 0.33, 3, 0.22);
        f.AddAccess("a", 102.25, 103.5, 0.55, 5, 0.0); // ends after the period
        f.AddAccess("a", 99.5, 99.75, 0.77, 7, 0.0);   // begins before it
        f.dm.cdsAcessos->SetRecNo(2);
        // The current record is remembered so the test can check that the totals leave the cursor
        // where it was.
        const TBookmark current = f.dm.cdsAcessos->GetBookmark();

        // Only the first two accesses lie wholly within 100 to 103. Their totals are 1+3=4 pulses,
        // 0.11+0.33=0.44 cost, 0.22 saving and 0.25+0.25=0.5 day. The access ending after 103 and
        // the one beginning before 100 are left out.
        f.dm.ComputePeriodTotals(100, 103);
        QCOMPARE(f.dm.SomaPulsos, 4);
        QCOMPARE(f.dm.SomaCusto, 0.44);
        QCOMPARE(f.dm.SomaEconomia, 0.22);
        QCOMPARE(f.dm.SomaDuracao, 0.5);
        QCOMPARE(f.dm.cdsAcessos->GetBookmark(), current);
        // Controls are enabled again after the walk.
        QVERIFY(!f.dm.cdsAcessos->ControlsDisabled());

        // The listed records only; every record for the summary.
        f.dm.FiltroUsuario = QStringLiteral("b");
        f.dm.InicioPeriodo = 0;
        f.dm.FimPeriodo = 1000;
        f.dm.cdsAcessos->SetFiltered(true);
        // With the filter on, only b's access is listed, so the period totals give its 3 pulses.
        f.dm.ComputePeriodTotals(0, 1000);
        QCOMPARE(f.dm.SomaPulsos, 3);
        f.dm.cdsAcessos->First();
        const TBookmark listed = f.dm.cdsAcessos->GetBookmark();
        const TAccessTotals all = f.dm.TotalsOfAllAccesses(0, 1000);
        // TotalsOfAllAccesses ignores the filter and counts 1+3+5+7=16 pulses, while SomaPulsos
        // and the listed position stay as they were.
        QCOMPARE(all.Pulsos, 16);
        QCOMPARE(f.dm.SomaPulsos, 3);
        QCOMPARE(f.dm.cdsAcessos->GetBookmark(), listed);
        QCOMPARE(f.dm.cdsAcessos->RecordCount(), 1);

        // The summary's walk reads; an edit someone has in progress stays so.
        f.dm.cdsAcessos->Edit();
        f.dm.cdsAcessosCusto->SetAsFloat(9);
        QCOMPARE(f.dm.TotalsOfAllAccesses(0, 1000).Pulsos, 16);
        QCOMPARE(f.dm.cdsAcessos->State(), TDataSetState::Edit);
        f.dm.cdsAcessos->Cancel();
        // After Cancel the cost total is the sum of the four original costs, so the 9 typed in was
        // never saved.
        QCOMPARE(f.dm.TotalsOfAllAccesses(0, 1000).Custo, 0.11 + 0.33 + 0.55 + 0.77);
    }

    void walkingTheListDoesNotResetViews()
    {
        ProgramFolderFixture f;
        f.AddAccess("a", 100.25, 100.5);
        f.AddAccess("b", 101.25, 101.5);
        int resets = 0, moves = 0;
        connect(f.dm.cdsAcessos, &TTable::DataChanged, this, [&] { ++resets; });
        connect(f.dm.cdsAcessos, &TTable::CurrentChanged, this, [&] { ++moves; });
        // Computing the totals walks the records without emitting DataChanged or CurrentChanged,
        // so views that show the table are neither reset nor moved.
        f.dm.ComputePeriodTotals(0, 1000);
        QCOMPARE(resets, 0);
        QCOMPARE(moves, 0);
    }
};

QTEST_GUILESS_MAIN(TestDM)
#include "tst_dm.moc"
