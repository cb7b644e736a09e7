#include "ui/WindowHub.h"

#include "ui/uAgendarDesconexao.h"
#include "ui/uPrincipal.h"
#include "ui/uResumo.h"

TWindowHub::TWindowHub(IEngineServices& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

TWindowHub::~TWindowHub()
{
    delete frmPrincipal.data();
    delete frmResumo.data();
    delete frmAgendarDesconexao.data();
}

void TWindowHub::ShowMainWindow()
{
    if (!frmPrincipal)
        frmPrincipal = new TfrmPrincipal(m_engine);
    // A minimised window comes back as it was before.
    if (frmPrincipal->isMinimized())
        frmPrincipal->showNormal();
    else
        frmPrincipal->show();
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
    if (!frmResumo)
        frmResumo = new TfrmResumo(m_engine);
    frmResumo->show();
}

void TWindowHub::CloseSummary()
{
    if (frmResumo) {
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
    if (!frmAgendarDesconexao)
        frmAgendarDesconexao = new TfrmAgendarDesconexao(m_engine);
    frmAgendarDesconexao->show();
    // Opened from the tray, it comes to the front with the keyboard.
    frmAgendarDesconexao->raise();
    frmAgendarDesconexao->activateWindow();
}
