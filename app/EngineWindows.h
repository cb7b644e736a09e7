#pragma once

// The windows the engine opens. The window layer implements this and hands it
// to the engine, so the engine never depends on the windows themselves; each
// call creates its window when it does not exist.

#include <QStringList>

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

// The tariff update's two windows, as the tariff update flow drives them: the
// update window (its progress bar) and the log window (its lines).
class ITariffUpdateWindows {
public:
    virtual ~ITariffUpdateWindows() = default;

    virtual bool TariffUpdateWindowOpen() const = 0;
    // The update window's progress bar: `size` of `totsize` bytes (0: unknown).
    virtual void SetTariffUpdateProgress(int size, int totsize) = 0;

    virtual bool UpdateLogWindowOpen() const = 0;
    // Lines added to, or all taken from, an open log window.
    virtual void AppendToUpdateLogWindow(const QStringList& lines) = 0;
    virtual void ClearUpdateLogWindow() = 0;
    // Creates the log window if it does not exist, fills it with `lines`
    // alone, centres it on the desktop and shows it.
    virtual void ShowUpdateLogWindow(const QStringList& lines) = 0;
};

class IEngineWindows : public ISummaryWindow, public ITariffUpdateWindows {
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

    bool TariffUpdateWindowOpen() const override { return m_windows && m_windows->TariffUpdateWindowOpen(); }
    void SetTariffUpdateProgress(int size, int totsize) override
    {
        if (m_windows)
            m_windows->SetTariffUpdateProgress(size, totsize);
    }
    bool UpdateLogWindowOpen() const override { return m_windows && m_windows->UpdateLogWindowOpen(); }
    void AppendToUpdateLogWindow(const QStringList& lines) override
    {
        if (m_windows)
            m_windows->AppendToUpdateLogWindow(lines);
    }
    void ClearUpdateLogWindow() override
    {
        if (m_windows)
            m_windows->ClearUpdateLogWindow();
    }
    void ShowUpdateLogWindow(const QStringList& lines) override
    {
        if (m_windows)
            m_windows->ShowUpdateLogWindow(lines);
    }

private:
    IEngineWindows* m_windows = nullptr;
};
