#pragma once

#include "app/EngineWindows.h"
#include "ui/uAgendarDesconexao.h"
#include "ui/uPrincipal.h"
#include "ui/uResumo.h"

#include <QObject>
#include <QPointer>

class IEngineServices;

// The windows the engine opens, one program-wide reference each: created on
// demand, shown non-modally, forgotten when they close (they destroy
// themselves then).
class TWindowHub final : public QObject, public IEngineWindows {
    Q_OBJECT

public:
    explicit TWindowHub(IEngineServices& engine, QObject* parent = nullptr);
    ~TWindowHub() override;

    TfrmPrincipal* MainWindow() const { return frmPrincipal; }
    TfrmResumo* Summary() const { return frmResumo; }
    TfrmAgendarDesconexao* ScheduleWindow() const { return frmAgendarDesconexao; }

    void ShowMainWindow() override;
    bool SummaryExists() const override;
    bool SummaryVisible() const override;
    void ShowSummary() override;
    void CloseSummary() override;
    void RefreshSummary() override;
    bool CanShowScheduleWindow() const override { return true; }
    void ShowScheduleWindow() override;
    // The tariff update window is not part of this version yet.
    bool CanShowTariffUpdateWindow() const override { return false; }
    void ShowTariffUpdateWindow() override {}

private:
    IEngineServices& m_engine;
    QPointer<TfrmPrincipal> frmPrincipal;
    QPointer<TfrmResumo> frmResumo;
    QPointer<TfrmAgendarDesconexao> frmAgendarDesconexao;
};
