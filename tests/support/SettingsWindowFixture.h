#pragma once

#include "data/uDM.h"
#include "platform/fake/FakeClock.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QTest>
#include <QVariant>

#include <memory>

// A settings window W over the engine as the windows see it, on a temporary
// program folder, with the user dialogs recorded.
template <class W>
class SettingsWindowFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakeClock clock;
    FakeEngineServices engine{dm, clock};
    std::unique_ptr<W> window;

    // A new window, shown and active.
    W& Open()
    {
        window = std::make_unique<W>(engine);
        window->show();
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get());
        return *window;
    }

    // A setting as Config.cds holds it now.
    QVariant Saved(const char* field)
    {
        TDM reader;
        reader.DataModuleCreate(Path());
        return reader.cdsConfig->FieldByName(QString::fromLatin1(field))->Value();
    }
};
