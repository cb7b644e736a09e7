/*
 * Builds the program's four tables (access log, settings, tariffs, users) with their fields,
 * indexes and callbacks, plus a hidden settings table that loads the shipped defaults.
 * DataModuleCreate sets the date format, points each table at its file under Dados and opens them
 * through OpenTables and OpenTable, which create or seed any missing file. Settings are read
 * through Setting, which falls back to the defaults while cdsConfig has no row. They are written
 * through ChangeSettings, EditSettings and SaveSettings, which do nothing without a row. Every
 * post on any of the four tables saves that table's file at once.
 */
#include "data/uDM.h"

#include "core/Format.h"
#include "core/UserDialogs.h"
#include "data/ShippedCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Name of the access log's only index, which orders it by Inicio with the newest access first.
const QString TDM::AcessosIndex = QStringLiteral("cdsAcessosIndex1");

namespace {

// Returns what the table's AddField gives back; the constructor keeps it as the member through
// which that column is later read and written.
TField* Add(TTable* table, const char* name, TFieldType type, int size = 0, bool readOnly = false,
            bool required = false)
{
    TFieldDef def;
    def.Name = QString::fromLatin1(name);
    def.DataType = type;
    def.Size = size;
    def.ReadOnly = readOnly;
    def.Required = required;
    return table->AddField(def);
}

// A calculated field holds no stored value: cdsAcessosCalcFields fills it for each record, and
// SeedSettingsRow skips such fields when copying values.
TField* AddCalculated(TTable* table, const char* name, TFieldType type, int size = 0)
{
    TFieldDef def;
    def.Name = QString::fromLatin1(name);
    def.DataType = type;
    def.Size = size;
    def.Kind = TFieldKind::Calculated;
    return table->AddField(def);
}

// The ":/" prefix is a Qt resource path, so these defaults are built into the program rather than
// read from the data folder.
const QString DefaultsFolder = QStringLiteral(":/defaults/Dados/");

} // namespace

// Each table is created with this object as parent; m_configDefaults is given the same name as
// cdsConfig and receives cdsConfig's field definitions below.
TDM::TDM(QObject* parent)
    : QObject(parent)
    , cdsAcessos(new TTable(QStringLiteral("cdsAcessos"), this))
    , cdsConfig(new TTable(QStringLiteral("cdsConfig"), this))
    , cdsTarifas(new TTable(QStringLiteral("cdsTarifas"), this))
    , cdsUsuarios(new TTable(QStringLiteral("cdsUsuarios"), this))
    , m_configDefaults(new TTable(QStringLiteral("cdsConfig"), this))
{
    using T = TFieldType;

    cdsAcessosCodigo = Add(cdsAcessos, "Codigo", T::AutoInc, 0, true);
    cdsAcessosInicio = Add(cdsAcessos, "Inicio", T::DateTime);
    cdsAcessosFim = Add(cdsAcessos, "Fim", T::DateTime);
    cdsAcessosCusto = Add(cdsAcessos, "Custo", T::Float);
    cdsAcessosEconomia = Add(cdsAcessos, "Economia", T::Float);
    cdsAcessosDuracao = Add(cdsAcessos, "Duracao", T::Float);
    cdsAcessosPulsos = Add(cdsAcessos, "Pulsos", T::Integer);
    cdsAcessosUsuario = Add(cdsAcessos, "Usuario", T::String, 30);
    cdsAcessosDuracaoStr = AddCalculated(cdsAcessos, "DuracaoStr", T::String, 20);
    cdsAcessosDataInicio = AddCalculated(cdsAcessos, "DataInicio", T::Date);
    cdsAcessosDataFim = AddCalculated(cdsAcessos, "DataFim", T::Date);
    cdsAcessosHoraInicio = AddCalculated(cdsAcessos, "HoraInicio", T::Time);
    cdsAcessosHoraFim = AddCalculated(cdsAcessos, "HoraFim", T::Time);
    cdsAcessosCusto->DisplayFormat = QStringLiteral("'R$' #,0.0000");
    cdsAcessosEconomia->DisplayFormat = QStringLiteral("#,0.0000");
    cdsAcessosPulsos->DisplayFormat = QStringLiteral("000");
    // The descending flag is true, so the log runs from the newest Inicio to the oldest. The table
    // is not open yet, so SetIndexName only records the canonical name; the sorting happens when
    // the table is opened.
    cdsAcessos->AddIndex(AcessosIndex, QStringLiteral("Inicio"), true, true);
    cdsAcessos->SetIndexName(AcessosIndex);

    cdsConfigHorarioVerao = Add(cdsConfig, "HorarioVerao", T::Boolean);
    cdsConfigAtualizarHora = Add(cdsConfig, "AtualizarHora", T::Boolean);
    cdsConfigAtualizarTarifa = Add(cdsConfig, "AtualizarTarifa", T::Boolean);
    cdsConfigAbrirComWindows = Add(cdsConfig, "AbrirComWindows", T::Boolean);
    cdsConfigInformarGastos = Add(cdsConfig, "InformarGastos", T::Boolean);
    cdsConfigTarifaSelecionada = Add(cdsConfig, "TarifaSelecionada", T::Float);
    cdsConfigEstadoSelecionado = Add(cdsConfig, "EstadoSelecionado", T::String, 5);
    cdsConfigMinutosPulso = Add(cdsConfig, "MinutosPulso", T::Smallint);
    cdsConfigFusoHorario = Add(cdsConfig, "FusoHorario", T::Smallint);
    cdsConfigDataInstalacao = Add(cdsConfig, "DataInstalacao", T::Date);
    cdsConfigDataAtualizacao = Add(cdsConfig, "DataAtualizacao", T::Date);
    cdsConfigDiaFechaConta = Add(cdsConfig, "DiaFechaConta", T::Smallint);
    cdsConfigTempoEspera = Add(cdsConfig, "TempoEspera", T::Integer);
    cdsConfigSenhaSeguranca = Add(cdsConfig, "SenhaSeguranca", T::String, 30);
    cdsConfigOcultarCAD = Add(cdsConfig, "OcultarCAD", T::Boolean);
    cdsConfigOcultarTrayIcon = Add(cdsConfig, "OcultarTrayIcon", T::Boolean);
    cdsConfigBloquearUsuarios = Add(cdsConfig, "BloquearUsuarios", T::Boolean);
    cdsConfigBloquarAberturaPulsim = Add(cdsConfig, "BloquarAberturaPulsim", T::Boolean);
    cdsConfigBloquearDesativacao = Add(cdsConfig, "BloquearDesativacao", T::Boolean);
    cdsConfigBloquearMSDOS = Add(cdsConfig, "BloquearMSDOS", T::Boolean);
    cdsConfigBloquearDataHora = Add(cdsConfig, "BloquearDataHora", T::Boolean);
    cdsConfigBloquearExclusao = Add(cdsConfig, "BloquearExclusao", T::Boolean);
    cdsConfigBloquearInternet = Add(cdsConfig, "BloquearInternet", T::Boolean);
    cdsConfigPortaModem = Add(cdsConfig, "PortaModem", T::String, 4);
    cdsConfigDetectarMudancaHora = Add(cdsConfig, "DetectarMudancaHora", T::Boolean);
    cdsConfigBloquearHorarioMulti = Add(cdsConfig, "BloquearHorarioMulti", T::Boolean);
    cdsConfigDetailColor = Add(cdsConfig, "DetailColor", T::Integer);

    // Same definitions in the same order, so field i of cdsConfig and field i of the defaults are
    // the same column; Setting and SeedSettingsRow rely on this.
    for (const TFieldDef& def : cdsConfig->FieldDefs())
        m_configDefaults->AddField(def);
    m_configDefaults->SetFileName(DefaultsFolder + QStringLiteral("Config.cds"));

    cdsTarifasCodigoTarifa = Add(cdsTarifas, "CodigoTarifa", T::String, 5);
    cdsTarifasEstado = Add(cdsTarifas, "Estado", T::String, 25);
    cdsTarifasOperadora = Add(cdsTarifas, "Operadora", T::String, 35);
    cdsTarifasTarifa = Add(cdsTarifas, "Tarifa", T::Float);
    cdsTarifasTarifa->DisplayFormat = QStringLiteral("'R$' 0.00000");
    // The settings list shows the tariffs by state, so the table always is.
    cdsTarifas->AddIndex(QStringLiteral("cdsTarifasIndexEstado"), QStringLiteral("Estado"), false, true);
    cdsTarifas->SetIndexName(QStringLiteral("cdsTarifasIndexEstado"));

    cdsUsuariosCodigoUsuario = Add(cdsUsuarios, "CodigoUsuario", T::AutoInc, 0, true);
    cdsUsuariosNome = Add(cdsUsuarios, "Nome", T::String, 127, false, true);

    // All four tables share cdsAcessosAfterPost, whatever its name: it saves whichever table
    // posted.
    for (TTable* table : {cdsAcessos, cdsConfig, cdsTarifas, cdsUsuarios})
        table->AfterPost = [this](TTable* t) { cdsAcessosAfterPost(t); };
    cdsAcessos->OnCalcFields = [this](TTable* t) { cdsAcessosCalcFields(t); };
    cdsAcessos->OnFilterRecord = [this](TTable* t) { return cdsAcessosFilterRecord(t); };
    cdsUsuarios->OnPostError = [this](TTable* t, const EDatabaseError& e) { return cdsUsuariosPostError(t, e); };
}

TDM::~TDM() = default;

// Closing first lets a second call reopen the tables under the new file names; each close runs in
// its own RunGuarded call, as in CloseTables.
void TDM::DataModuleCreate(const QString& programFolder)
{
    // Every date the program writes or reads as text is day/month/year.
    TFormatSettings settings = FormatSettings();
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    settings.DateSeparator = QLatin1Char('/');
    SetFormatSettings(settings);

    for (TTable* table : {cdsAcessos, cdsConfig, cdsTarifas, cdsUsuarios})
        RunGuarded([table] { table->Close(); });

    const QString dataFolder = QDir(programFolder).filePath(QStringLiteral("Dados"));
    cdsAcessos->SetFileName(QDir(dataFolder).filePath(QStringLiteral("Acessos.cds")));
    cdsConfig->SetFileName(QDir(dataFolder).filePath(QStringLiteral("Config.cds")));
    cdsTarifas->SetFileName(QDir(dataFolder).filePath(QStringLiteral("Tarifas.cds")));
    cdsUsuarios->SetFileName(QDir(dataFolder).filePath(QStringLiteral("Usuarios.cds")));

    OpenTables();
}

void TDM::OpenTables()
{
    // Opened before the others, because SeedSettingsRow and Setting read from it.
    RunGuarded([this] { m_configDefaults->Open(); });
    // Each table opens on its own: a damaged access log must not leave the
    // settings or the tariffs unusable.
    OpenTable(cdsAcessos, QString());
    // Only a settings table opened by this call is seeded; one that was already open is left as it
    // is.
    const bool settingsWereOpen = cdsConfig->Active();
    OpenTable(cdsConfig, DefaultsFolder + QStringLiteral("Config.cds"));
    if (!settingsWereOpen)
        RunGuarded([this] { SeedSettingsRow(); });
    OpenTable(cdsTarifas, DefaultsFolder + QStringLiteral("Tarifas.cds"));
    OpenTable(cdsUsuarios, QString());
}

// Picks one of five paths. A table that is already open is left alone. An existing file is opened.
// With no file and no shipped copy, the table is created empty and saved. With a shipped copy, it
// is copied into place and opened. If that copy fails, the table is opened from the resource and
// an error is raised. Running inside RunGuarded keeps one table's failure from stopping the
// others.
void TDM::OpenTable(TTable* table, const QString& defaultsResource)
{
    RunGuarded([&] {
        if (table->Active())
            return;
        const QString fileName = table->FileName();
        if (QFileInfo::exists(fileName)) {
            table->Open();
            return;
        }
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        if (defaultsResource.isEmpty()) {
            // A new, empty table: its file (with the field definitions) is
            // written now, or at the next save if the folder refuses it.
            table->CreateDataSet();
            table->SaveToFile();
            return;
        }
        // Settings and tariffs start from the copies shipped with the program.
        if (SeedShippedCopy(defaultsResource, fileName)) {
            table->Open();
            return;
        }
        // The folder refuses the copy: run on the defaults in memory; closing
        // the table writes the file if the folder accepts it by then.
        table->SetFileName(defaultsResource);
        try {
            table->Open();
        } catch (...) {
            table->SetFileName(fileName);
            throw;
        }
        table->SetFileName(fileName);
        // Raised only after the table is open on the defaults, so the user is told of the failure
        // while the table stays usable.
        throw EInOutError(QStringLiteral("%1: não foi possível criar o arquivo \"%2\"")
                              .arg(table->Name(), QDir::toNativeSeparators(fileName)));
    });
}

// Runs only when the settings are open but hold no row and the defaults hold at least one. It
// copies the first default row column by column, leaving out calculated and read-only fields.
void TDM::SeedSettingsRow()
{
    // A settings file that holds no row would have its first edit create a
    // row of nulls: no pulse price, no minutes per pulse, no closing day. It
    // gets the shipped settings instead, written at once.
    if (!cdsConfig->Active() || cdsConfig->RecordCount() > 0 || !m_configDefaults->Active() ||
        m_configDefaults->RecordCount() == 0)
        return;
    m_configDefaults->First();
    cdsConfig->Append();
    for (int i = 0; i < cdsConfig->FieldCount(); ++i) {
        TField* field = cdsConfig->Fields(i);
        if (!field->Calculated() && !field->ReadOnly())
            field->SetValue(m_configDefaults->Fields(i)->Value());
    }
    // The post also saves the file, through the AfterPost handler set in the constructor.
    cdsConfig->Post();
}

void TDM::CloseTables()
{
    for (TTable* table : {cdsAcessos, cdsConfig, cdsTarifas, cdsUsuarios})
        RunGuarded([table] { table->Close(); });
}

// While cdsConfig has no row, callers get the shipped value of the same column, found by field
// index; a caller can thus read a setting before any row exists.
const TField& TDM::Setting(const TField* configField) const
{
    if (cdsConfig->Active() && cdsConfig->RecordCount() > 0)
        return *configField;
    return *m_configDefaults->Fields(configField->Index());
}

// If cdsConfig is already in Edit or Insert, for example after EditSettings, the change joins that
// edit and is left unposted for the caller to post. Otherwise it is edited and posted here in one
// step.
void TDM::ChangeSettings(const std::function<void()>& change)
{
    if (!cdsConfig->Active() || cdsConfig->IsEmpty())
        return;
    const bool editing = cdsConfig->State() == TDataSetState::Edit || cdsConfig->State() == TDataSetState::Insert;
    if (!editing)
        cdsConfig->Edit();
    change();
    if (!editing)
        cdsConfig->Post();
}

// Leaves cdsConfig in Edit; SaveSettings, or a later post, completes the change.
void TDM::EditSettings(const std::function<void()>& change)
{
    if (!cdsConfig->Active() || cdsConfig->IsEmpty())
        return;
    cdsConfig->Edit();
    change();
}

// Called with an empty function it only posts an edit already in progress; with no edit pending it
// does nothing.
void TDM::SaveSettings(const std::function<void()>& change)
{
    if (!cdsConfig->Active() || cdsConfig->IsEmpty())
        return;
    if (change) {
        cdsConfig->Edit();
        change();
    }
    if (cdsConfig->State() == TDataSetState::Edit || cdsConfig->State() == TDataSetState::Insert)
        cdsConfig->Post();
}

// Reads the current record of cdsAcessos. Only an access lying wholly inside the period counts:
// with start at 08:00, an access from 07:50 to 08:10 is skipped.
void TDM::AddToTotals(TAccessTotals& totals, TDateTime start, TDateTime end) const
{
    if (cdsAcessosInicio->AsDateTime() < start || cdsAcessosFim->AsDateTime() > end)
        return;
    totals.Pulsos += cdsAcessosPulsos->AsInteger();
    totals.Duracao += cdsAcessosDuracao->AsFloat();
    totals.Custo += cdsAcessosCusto->AsFloat();
    totals.Economia += cdsAcessosEconomia->AsFloat();
}

// The four sums are zeroed first and filled only after the walk ends; if the walk throws, they
// stay zero.
void TDM::ComputePeriodTotals(TDateTime start, TDateTime end)
{
    SomaPulsos = 0;
    SomaDuracao = SomaCusto = SomaEconomia = 0;
    TAccessTotals totals;
    TTable* acessos = cdsAcessos;
    const int recNo = acessos->RecNo();
    {
        const TControlsDisabled suspended(*acessos);
        for (acessos->First(); !acessos->Eof(); acessos->Next())
            AddToTotals(totals, start, end);
        // The position is restored only when RecNo was above zero before the walk.
        if (recNo > 0)
            acessos->SetRecNo(recNo);
    }
    SomaPulsos = totals.Pulsos;
    SomaDuracao = totals.Duracao;
    SomaCusto = totals.Custo;
    SomaEconomia = totals.Economia;
}

// Unlike ComputePeriodTotals, returns the sums instead of storing them in the members.
TAccessTotals TDM::TotalsOfAllAccesses(TDateTime start, TDateTime end)
{
    TAccessTotals totals;
    cdsAcessos->ForEachRecord([&] { AddToTotals(totals, start, end); });
    return totals;
}

void TDM::cdsAcessosAfterPost(TTable* DataSet)
{
    // A file that cannot be written is reported, and the post stands: the
    // table keeps the change in memory and the next save writes it.
    RunGuarded([DataSet] { DataSet->SaveToFile(); });
}

// Any error is reported to the user and kept inside this callback, so it never escapes into the
// table's record handling.
void TDM::cdsAcessosCalcFields(TTable* DataSet)
{
    Q_UNUSED(DataSet);
    try {
        cdsAcessosDuracaoStr->SetAsString(FormatDuration(cdsAcessosDuracao->AsFloat()));
        const TDateTime inicio = cdsAcessosInicio->AsDateTime();
        cdsAcessosDataInicio->SetAsDateTime(DateOf(inicio));
        cdsAcessosHoraInicio->SetAsDateTime(TimeOf(inicio));
        const TDateTime fim = cdsAcessosFim->AsDateTime();
        cdsAcessosDataFim->SetAsDateTime(DateOf(fim));
        cdsAcessosHoraFim->SetAsDateTime(TimeOf(fim));
    } catch (...) {
        NotifyUser(QStringLiteral("Houve um erro ao calcular alguns dados dos acessos registrados. "
                                  "Se o problema persistir, contate o suporte."));
    }
}

bool TDM::cdsAcessosFilterRecord(TTable* DataSet)
{
    Q_UNUSED(DataSet);
    const TDateTime inicio = cdsAcessosInicio->AsDateTime();
    // The period is open at its start and closed at its end: an access starting exactly at
    // InicioPeriodo is hidden, one starting exactly at FimPeriodo is shown.
    if (!(inicio > InicioPeriodo && inicio <= FimPeriodo))
        return false;
    return FiltroUsuario == QLatin1String("Todos") || cdsAcessosUsuario->AsString() == FiltroUsuario;
}

// A message about a missing value comes from Nome, the only required field of cdsUsuarios. That
// error is turned into a notice and Abort; any other error is answered with Fail.
TDataAction TDM::cdsUsuariosPostError(TTable* DataSet, const EDatabaseError& E)
{
    Q_UNUSED(DataSet);
    if (E.Message().contains(QLatin1String("must have a value"))) {
        ShowInfo(QStringLiteral("Não é possível dar permissão a um usuário sem nome."));
        return TDataAction::Abort;
    }
    return TDataAction::Fail;
}
