#pragma once

#include "app/EngineWindows.h"

#include <QList>
#include <QStringList>

#include <utility>

// The engine's windows as a test sees them: every request is written down, and
// the summary's existence and visibility follow the requests. The schedule
// and tariff update windows can be shown only when the test says so.
class RecordingWindows final : public IEngineWindows {
public:
    QStringList calls;
    bool summaryExists = false;
    bool summaryVisible = false;
    bool canShowSchedule = false;
    bool canShowTariffUpdate = false;

    void ShowMainWindow() override { calls << QStringLiteral("ShowMainWindow"); }
    bool SummaryExists() const override { return summaryExists; }
    bool SummaryVisible() const override { return summaryVisible; }
    void ShowSummary() override
    {
        calls << QStringLiteral("ShowSummary");
        summaryExists = summaryVisible = true;
    }
    void CloseSummary() override
    {
        calls << QStringLiteral("CloseSummary");
        summaryExists = summaryVisible = false;
    }
    void RefreshSummary() override { calls << QStringLiteral("RefreshSummary"); }
    bool CanShowScheduleWindow() const override { return canShowSchedule; }
    void ShowScheduleWindow() override { calls << QStringLiteral("ShowScheduleWindow"); }
    bool CanShowTariffUpdateWindow() const override { return canShowTariffUpdate; }
    void ShowTariffUpdateWindow() override { calls << QStringLiteral("ShowTariffUpdateWindow"); }

    // The tariff update's windows: open when the test says so; what reaches
    // an open log window is kept in `logWindowLines`, progress in `progress`.
    bool tariffUpdateWindowOpen = false;
    bool updateLogWindowOpen = false;
    QStringList logWindowLines;
    QList<std::pair<int, int>> progress;
    bool TariffUpdateWindowOpen() const override { return tariffUpdateWindowOpen; }
    void SetTariffUpdateProgress(int size, int totsize) override { progress.append({size, totsize}); }
    bool UpdateLogWindowOpen() const override { return updateLogWindowOpen; }
    void AppendToUpdateLogWindow(const QStringList& lines) override { logWindowLines += lines; }
    void ClearUpdateLogWindow() override
    {
        calls << QStringLiteral("ClearUpdateLogWindow");
        logWindowLines.clear();
    }
    void ShowUpdateLogWindow(const QStringList& lines) override
    {
        calls << QStringLiteral("ShowUpdateLogWindow");
        updateLogWindowOpen = true;
        logWindowLines = lines;
    }
};
