#pragma once

#include "app/Artwork.h"
#include "app/ConnectionTracking.h"
#include "app/TrayIcon.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/RecordingWindows.h"

#include <QAction>
#include <QList>
#include <QTimer>

#include <cmath>
#include <memory>

// One access as it was written to Acessos.cds.
struct SavedAccess {
    QString usuario;
    TDateTime inicio = 0, fim = 0, duracao = 0;
    double custo = 0, economia = 0;
    int pulsos = 0;
};

// The tracking alone on the fake platform, in a temporary program folder,
// with the components, timers and menu item it is given, wired the way the
// engine wires them; the dialogs are recorded and the windows replaced by a
// recorder.
class TrackingFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    RecordingWindows windows;
    TConnectionState state;
    std::unique_ptr<TNetDetect> detector;
    std::unique_ptr<TPhoneTax> calculator;
    TTrayIcon tray{Artwork::TrayFrames()};
    QAction scheduleCommand{QStringLiteral("&Programar desconexão...")};
    QTimer TimerDataHora, TimerTarifa, TimerDetectaMudancaHora, TimerConexaoPirata, TimerHorarioBloqueado;
    std::unique_ptr<TConnectionTracking> tracking;

    explicit TrackingFixture(TDateTime now = EncodeDateTime(2024, 3, 4, 10, 0, 0))
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        fake.Clock().SetNow(now);
        EditConfig([](TDM& dm) { dm.cdsConfigTarifaSelecionada->SetAsFloat(0.1100); });
        detector = std::make_unique<TNetDetect>(fake.Connectivity());
        calculator = std::make_unique<TPhoneTax>(fake.Clock());
        scheduleCommand.setEnabled(false);
        tracking = std::make_unique<TConnectionTracking>(
            dm, fake.Clock(), fake.SystemInfo(), state, *calculator, tray, windows, scheduleCommand,
            TConnectionTracking::TTimers{TimerDataHora, TimerTarifa, TimerDetectaMudancaHora, TimerConexaoPirata,
                                         TimerHorarioBloqueado});
        detector->OnConnect = [this](QObject* s) { tracking->NetDetect1Connect(s); };
        detector->OnConnection = [this](QObject* s) { tracking->NetDetect1Connection(s); };
        detector->OnDisconnect = [this](QObject* s) { tracking->NetDetect1Disconnect(s); };
        calculator->OnNeedData = [this](QObject* s) { tracking->PhoneTax1NeedData(s); };
        calculator->AfterCalculate = [this](QObject* s) { tracking->PhoneTax1AfterCalculate(s); };
    }

    // Polls are driven by the test, never by the clock, unless the detector
    // is switched on.
    void Poll(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            detector->Poll();
    }

    // Polls `seconds / step` times with the line up, the clock moving `step`
    // seconds before each (the detector polls every second; long calls are
    // walked in bigger steps so the test stays quick).
    void StayOnline(int seconds, int step = 1)
    {
        for (int i = 0; i < seconds / step; ++i) {
            fake.Clock().AdvanceSeconds(step);
            Poll();
        }
    }

    void LineUp() { fake.Connectivity().SetFlags(platform::ConnectionModem); }
    void LineDown() { fake.Connectivity().SetFlags(0); }

    // Connects, stays up for `seconds` (one poll a second) and hangs up.
    void Connection(int seconds, int step = 1)
    {
        LineUp();
        Poll();
        StayOnline(seconds, step);
        LineDown();
        Poll();
    }

    QList<SavedAccess> SavedAccesses()
    {
        TDM reader;
        reader.DataModuleCreate(Path());
        QList<SavedAccess> out;
        TTable* t = reader.cdsAcessos;
        t->SetIndexName(QString());
        for (t->First(); !t->Eof(); t->Next()) {
            out.append({reader.cdsAcessosUsuario->AsString(), reader.cdsAcessosInicio->AsDateTime(),
                        reader.cdsAcessosFim->AsDateTime(), reader.cdsAcessosDuracao->AsFloat(),
                        reader.cdsAcessosCusto->AsFloat(), reader.cdsAcessosEconomia->AsFloat(),
                        reader.cdsAcessosPulsos->AsInteger()});
        }
        return out;
    }
};

// Whether two date-times lie within `seconds` of each other.
inline bool Near(TDateTime a, TDateTime b, double seconds = 0.01)
{
    return std::fabs(a - b) * 86400.0 <= seconds;
}
