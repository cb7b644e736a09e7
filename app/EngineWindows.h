#pragma once

// The windows the engine opens. The window layer implements this and hands it
// to the engine, so the engine never depends on the windows themselves; each
// call creates its window when it does not exist.

// The connection summary, the one window the connection tracking drives.
class ISummaryWindow {
public:
    virtual ~ISummaryWindow() = default;

    virtual bool SummaryExists() const = 0;
    virtual bool SummaryVisible() const = 0;
    virtual void ShowSummary() = 0;
    virtual void CloseSummary() = 0;
    virtual void RefreshSummary() = 0;
};

class IEngineWindows : public ISummaryWindow {
public:
    // The main window, shown non-modally (at most one).
    virtual void ShowMainWindow() = 0;
    // The scheduled disconnection and the tariff update windows. A window
    // that this version cannot show yet answers false, and the command that
    // opens it stays disabled.
    virtual bool CanShowScheduleWindow() const = 0;
    virtual void ShowScheduleWindow() = 0;
    virtual bool CanShowTariffUpdateWindow() const = 0;
    virtual void ShowTariffUpdateWindow() = 0;
};

// The windows installed at the moment, as the engine's flows see them: a flow
// holds this for its whole life, while the window layer installs its windows
// (or takes them away) at any time. With none installed, no window exists and
// none can be shown.
class TInstalledWindows final : public IEngineWindows {
public:
    void Install(IEngineWindows* windows) { m_windows = windows; }

    bool SummaryExists() const override { return m_windows && m_windows->SummaryExists(); }
    bool SummaryVisible() const override { return m_windows && m_windows->SummaryVisible(); }
    void ShowSummary() override
    {
        if (m_windows)
            m_windows->ShowSummary();
    }
    void CloseSummary() override
    {
        if (m_windows)
            m_windows->CloseSummary();
    }
    void RefreshSummary() override
    {
        if (m_windows)
            m_windows->RefreshSummary();
    }
    void ShowMainWindow() override
    {
        if (m_windows)
            m_windows->ShowMainWindow();
    }
    bool CanShowScheduleWindow() const override { return m_windows && m_windows->CanShowScheduleWindow(); }
    void ShowScheduleWindow() override
    {
        if (CanShowScheduleWindow())
            m_windows->ShowScheduleWindow();
    }
    bool CanShowTariffUpdateWindow() const override { return m_windows && m_windows->CanShowTariffUpdateWindow(); }
    void ShowTariffUpdateWindow() override
    {
        if (CanShowTariffUpdateWindow())
            m_windows->ShowTariffUpdateWindow();
    }

private:
    IEngineWindows* m_windows = nullptr;
};
