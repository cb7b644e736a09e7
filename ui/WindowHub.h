/*
 * Declares TWindowHub, the object that carries out the engine's window requests through
 * IEngineWindows. It also gives direct access to the open windows. Each window is held by a
 * QPointer, so any accessor returns null once its window is destroyed. The hub keeps the engine
 * services by reference and hands them to every window it creates.
 */
#pragma once

#include "app/EngineWindows.h"
#include "ui/uAgendarDesconexao.h"
#include "ui/uAtualizacao.h"
#include "ui/uLogAtualizacao.h"
#include "ui/uPrincipal.h"
#include "ui/uResumo.h"

#include <QObject>
#include <QPointer>

// Only a reference is stored, so a forward declaration is enough here.
class IEngineServices;

// The windows the engine opens, one program-wide reference each: created on
// demand, shown non-modally, forgotten when they close (they destroy
// themselves then).
class TWindowHub final : public QObject, public IEngineWindows {
    Q_OBJECT

public:
    explicit TWindowHub(IEngineServices& engine, QObject* parent = nullptr);
    ~TWindowHub() override;

    // These return null while the window does not exist.
    TfrmPrincipal* MainWindow() const { return frmPrincipal; }
    TfrmResumo* Summary() const { return frmResumo; }
    TfrmAgendarDesconexao* ScheduleWindow() const { return frmAgendarDesconexao; }

    void ShowMainWindow() override;
    bool SummaryExists() const override;
    bool SummaryVisible() const override;
    void ShowSummary() override;
    void CloseSummary() override;
    void RefreshSummary() override;
    // Always true: this hub can always open the schedule window.
    bool CanShowScheduleWindow() const override { return true; }
    void ShowScheduleWindow() override;

    // ---- The tariff update's windows ----
    TfrmAtualizacao* TariffUpdateWindow() const { return frmAtualizacao; }
    TfrmLogAtualizacao* UpdateLogWindow() const { return frmLogAtualizacao; }
    // Always true, like CanShowScheduleWindow.
    bool CanShowTariffUpdateWindow() const override { return true; }
    void ShowTariffUpdateWindow() override;
    bool TariffUpdateWindowOpen() const override;
    void SetTariffUpdateProgress(int size, int totsize) override;
    bool UpdateLogWindowOpen() const override;
    void AppendToUpdateLogWindow(const QStringList& lines) override;
    void ClearUpdateLogWindow() override;
    void ShowUpdateLogWindow(const QStringList& lines) override;

private:
    // The settings windows the main window's commands open.
    TfrmPrincipal::TSettingsWindows SettingsWindows();

    // A reference: the engine services must outlive the hub and every window it creates.
    IEngineServices& m_engine;
    // QPointer fields reset themselves to null when their window is destroyed.
    QPointer<TfrmPrincipal> frmPrincipal;
    QPointer<TfrmResumo> frmResumo;
    QPointer<TfrmAgendarDesconexao> frmAgendarDesconexao;
    QPointer<TfrmAtualizacao> frmAtualizacao;
    QPointer<TfrmLogAtualizacao> frmLogAtualizacao;
};
