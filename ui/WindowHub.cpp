/*
 * Implements the engine's window interface by keeping one guarded pointer per window. A window is
 * created on the first request, gets its help topic once, and is then shown and, for most, raised.
 * Because the pointers are QPointer, they turn null when a window is destroyed, so the "open" and
 * "exists" queries test for null, and the progress and log calls are dropped while their window is
 * closed. The destructor deletes whatever windows remain.
 */
#include "ui/WindowHub.h"

#include "app/EngineServices.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/uAgendarDesconexao.h"
#include "ui/uDataHora.h"
#include "ui/uOpcoes.h"
#include "ui/uPrincipal.h"
#include "ui/uResumo.h"
#include "ui/uSeguranca.h"
#include "ui/uTelefone.h"
#include "ui/uUsuarios.h"

TWindowHub::TWindowHub(IEngineServices& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

TWindowHub::~TWindowHub()
{
    // A window that is already gone gives a null pointer here, and deleting null does nothing.
    delete frmPrincipal.data();
    delete frmResumo.data();
    delete frmAgendarDesconexao.data();
    delete frmAtualizacao.data();
    delete frmLogAtualizacao.data();
}

void TWindowHub::ShowMainWindow()
{
    if (!frmPrincipal) {
        frmPrincipal = new TfrmPrincipal(m_engine);
        // The settings callbacks are handed over once, when the main window is created.
        frmPrincipal->SetSettingsWindows(SettingsWindows());
    }
    // A minimised window comes back as it was before.
    if (frmPrincipal->isMinimized())
        frmPrincipal->showNormal();
    else
        frmPrincipal->show();
    // Raising and activating bring an existing window to the front with the keyboard.
    frmPrincipal->raise();
    frmPrincipal->activateWindow();
}

bool TWindowHub::SummaryExists() const
{
    return !frmResumo.isNull();
}

bool TWindowHub::SummaryVisible() const
{
    return frmResumo && frmResumo->isVisible();
}

void TWindowHub::ShowSummary()
{
    if (!frmResumo) {
        frmResumo = new TfrmResumo(m_engine);
        // The help topic is installed only on creation, not on each show.
        HelpTopic::Install(frmResumo, m_engine, HelpTopic::Resumo);
    }
    frmResumo->show();
}

void TWindowHub::CloseSummary()
{
    if (frmResumo) {
        // After the delete the QPointer reads null, so SummaryExists reports false until
        // ShowSummary runs again.
        frmResumo->close();
        // Closing destroys it; the next summary is a new window.
        delete frmResumo.data();
    }
}

void TWindowHub::RefreshSummary()
{
    if (frmResumo)
        frmResumo->Refresh();
}

void TWindowHub::ShowScheduleWindow()
{
    if (!frmAgendarDesconexao) {
        frmAgendarDesconexao = new TfrmAgendarDesconexao(m_engine);
        HelpTopic::Install(frmAgendarDesconexao, m_engine, HelpTopic::Desconexao);
    }
    frmAgendarDesconexao->show();
    // Opened from the tray, it comes to the front with the keyboard.
    frmAgendarDesconexao->raise();
    frmAgendarDesconexao->activateWindow();
}

// ---- The tariff update's windows ----

void TWindowHub::ShowTariffUpdateWindow()
{
    if (!frmAtualizacao) {
        // Passes the log window as it is now, which may be null if it is not open.
        frmAtualizacao = new TfrmAtualizacao(m_engine, frmLogAtualizacao);
        HelpTopic::Install(frmAtualizacao, m_engine, HelpTopic::Atualizacao);
    }
    frmAtualizacao->show();
    frmAtualizacao->raise();
    frmAtualizacao->activateWindow();
}

bool TWindowHub::TariffUpdateWindowOpen() const
{
    return !frmAtualizacao.isNull();
}

void TWindowHub::SetTariffUpdateProgress(int size, int totsize)
{
    // Progress that arrives while the window is closed is dropped.
    if (frmAtualizacao)
        frmAtualizacao->SetProgress(size, totsize);
}

bool TWindowHub::UpdateLogWindowOpen() const
{
    return !frmLogAtualizacao.isNull();
}

void TWindowHub::AppendToUpdateLogWindow(const QStringList& lines)
{
    if (frmLogAtualizacao)
        frmLogAtualizacao->AppendLines(lines);
}

void TWindowHub::ClearUpdateLogWindow()
{
    if (frmLogAtualizacao)
        frmLogAtualizacao->Clear();
}

void TWindowHub::ShowUpdateLogWindow(const QStringList& lines)
{
    if (!frmLogAtualizacao) {
        frmLogAtualizacao = new TfrmLogAtualizacao(m_engine.DM());
        HelpTopic::Install(frmLogAtualizacao, m_engine, HelpTopic::LogAtualizacao);
    }
    // Replaces the contents on every call, also for a window that is already open.
    frmLogAtualizacao->SetLines(lines);
    // Centred before show, on each call.
    Look::CentreOnScreen(frmLogAtualizacao);
    frmLogAtualizacao->show();
}

TfrmPrincipal::TSettingsWindows TWindowHub::SettingsWindows()
{
    // One line per window: a command becomes available in the main window
    // once its window is named here; until then its button and menu item
    // stay disabled.
    TfrmPrincipal::TSettingsWindows windows;
    // Each lambda captures the hub by pointer, so it may run only while the hub exists.
    windows.Seguranca = [this](QWidget* parent) { ShowSecurityOptions(m_engine, parent); };
    windows.Usuarios = [this](QWidget* parent) {
        // Modal: exec blocks. The QPointer turns null if the window is destroyed during exec, and
        // the delete below then does nothing.
        QPointer<TfrmUsuarios> window = new TfrmUsuarios(m_engine.DM(), parent);
        HelpTopic::Install(window, m_engine, HelpTopic::Usuarios);
        window->exec();
        // Deleted at once instead of living until its parent is destroyed.
        delete window.data();
    };
    windows.Telefone = [this](QWidget* parent) { ShowPhoneSettings(m_engine, parent); };
    windows.Opcoes = [this](QWidget* parent) { ShowGeneralOptions(m_engine, parent); };
    windows.DataHora = [this](QWidget* parent) { ShowDateTimeSettings(m_engine, parent); };
    return windows;
}
