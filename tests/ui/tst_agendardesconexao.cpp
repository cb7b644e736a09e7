/*
 * Drives the schedule-hang-up window through its controls while a fake platform clock stands at
 * 07:00, checking how it looks, what it shows on opening, and what its two buttons do.
 * ScheduleWindowFixture joins the engine services to the real scheduled hang-up flow and opens
 * windows. Controls finds each named control once per window. Schedules are set, or fired by
 * running the timer by hand, straight through schedule.flow before a window opens; the tests then
 * read back both the controls and schedule.state. Message boxes go to a recorder, so their texts
 * are compared and Yes/No answers are queued before the click that asks.
 */
#include "core/Format.h"
#include "data/uDM.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/ScheduledHangUpFixture.h"
#include "ui/Look.h"
#include "ui/uAgendarDesconexao.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimeEdit>

namespace {

// Texts and colours the window must show, compared exactly; Refusal and Success are the two info
// messages that Programar can raise.
const QString Ativada = QStringLiteral("Programação Ativada");
const QString Desativada = QStringLiteral("Programação Desativada");
const QColor ActiveColor(47, 66, 139);
const QColor InactiveColor(128, 128, 128);
const QString Refusal = QStringLiteral("Não foi possível programar a desconexão. A data/hora programada deve ser "
                                       "obrigatoriamente maior do que a data/hora atual.");
const QString Success = QStringLiteral("A programação foi realizada com sucesso.");
const QString CancelQuestion = QStringLiteral("Deseja cancelar a programação feita anteriormente?");

// Monday 04/03/2024 at 07:00.
TDateTime SevenOClock()
{
    // Every row below is measured against this moment: 07:00:00 itself is refused, and 07:00:01 is
    // accepted.
    return EncodeDateTime(2024, 3, 4, 7, 0, 0);
}

// The window over the engine as windows see it, with the real scheduled
// hang-up on the fake platform behind it; a line is up.
class ScheduleWindowFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    // Members start in declaration order, so fake must stay above schedule and engine, which both
    // take it or its clock.
    ScheduledHangUpParts schedule{fake};
    FakeEngineServices engine{dm, fake.Clock()};

    ScheduleWindowFixture()
    {
        // Set before any window is built, so the date and time boxes use the Brazilian format.
        SetFormatSettings(TFormatSettings::Brazilian());
        fake.Clock().SetNow(SevenOClock());
        // Points the window's engine at the same flow the tests drive directly, so a schedule set
        // here is the one the window reads and changes.
        engine.scheduleControl = &schedule.flow;
        schedule.LineUp();
    }

    // A new window, shown as the tray shows it; it destroys itself on close.
    QPointer<TfrmAgendarDesconexao> Open()
    {
        // Not parented and never deleted here: the window has WA_DeleteOnClose, so the QPointer
        // turns null once it is closed.
        QPointer<TfrmAgendarDesconexao> window = new TfrmAgendarDesconexao(engine);
        window->show();
        return window;
    }
};

template <class T>
T* Child(QWidget* window, const char* name)
{
    // qFatal stops the whole run and names the missing control, rather than letting a later line
    // dereference null.
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("the window has no %s", name);
    return child;
}

// The window's controls, found by their names.
struct Controls {
    // Built right after Open, while the window exists; the pointers are not re-checked afterwards.
    explicit Controls(QWidget* w)
        : dtpData(Child<QDateEdit>(w, "dtpData"))
        , dtpHora(Child<QTimeEdit>(w, "dtpHora"))
        , chkDesligar(Child<QCheckBox>(w, "chkDesligar"))
        , Label3(Child<QLabel>(w, "Label3"))
        , btnProgramar(Child<QPushButton>(w, "btnProgramar"))
        , btnCancelar(Child<QPushButton>(w, "btnCancelar"))
    {
    }
    QDateEdit* dtpData;
    QTimeEdit* dtpHora;
    QCheckBox* chkDesligar;
    QLabel* Label3;
    QPushButton* btnProgramar;
    QPushButton* btnCancelar;
};

} // namespace

class TestAgendarDesconexao final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void look()
    {
        ScheduleWindowFixture f;
        f.EditConfig([](TDM& dm) { dm.cdsConfigDetailColor->SetAsInteger(0x1E6400); }); // red in the low byte
        // 0x1E6400 is read with red in the low byte: 0x00 red, 0x64 = 100 green, 0x1E = 30 blue,
        // which gives (0, 100, 30).
        const QColor detail(0, 100, 30);
        const QPointer<TfrmAgendarDesconexao> w = f.Open();
        const Controls c(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("Programar Desconexão"));
        QVERIFY(!w->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(w->palette().color(QPalette::Window), Look::DialogBackground());

        QCOMPARE(Child<QLabel>(w, "lblData")->text(), QStringLiteral("Data"));
        QCOMPARE(Child<QLabel>(w, "lblHora")->text(), QStringLiteral("Hora"));
        QCOMPARE(c.chkDesligar->text(), QStringLiteral("Desligar o computador ao desconectar"));
        QCOMPARE(c.btnCancelar->text(), QStringLiteral("&Cancelar"));
        QCOMPARE(c.btnProgramar->text(), QStringLiteral("&Programar"));
        // Cancelar must sit to the left of Programar.
        QVERIFY(c.btnCancelar->x() < c.btnProgramar->x());

        QCOMPARE(c.dtpHora->toolTip(), QStringLiteral("Selecione aqui a\nhora da desconexão"));
        QCOMPARE(
            c.chkDesligar->toolTip(),
            QStringLiteral("Marque essa opção se\ndeseja que o Pulsim tente\ndesligar seu computador\nao desconectar"));
        QCOMPARE(c.Label3->toolTip(), QStringLiteral("Inforam se já existe uma\nprogramação ativada"));
        QCOMPARE(c.btnCancelar->toolTip(), QStringLiteral("Cancela uma programação\nfeita anteriormente"));
        QCOMPARE(c.btnProgramar->toolTip(), QStringLiteral("Programa a desconexão\npara a data/hora informada"));

        // The detail colour on labels, frame, check box and buttons.
        QCOMPARE(Child<QLabel>(w, "lblData")->palette().color(QPalette::WindowText), detail);
        QCOMPARE(Child<QLabel>(w, "lblHora")->palette().color(QPalette::WindowText), detail);
        QCOMPARE(Child<TDottedFrame>(w, "shpAgenda")->OutlineColor(), detail);
        QCOMPARE(c.chkDesligar->palette().color(QPalette::WindowText), detail);
        for (QPushButton* button : {c.btnCancelar, c.btnProgramar}) {
            QCOMPARE(button->palette().color(QPalette::ButtonText), detail);
            QVERIFY(!button->icon().isNull());
        }

        // The date box drops a calendar down, titled "Selecione a data".
        QVERIFY(c.dtpData->calendarPopup());
        auto* title = c.dtpData->calendarWidget()->findChild<QLabel*>(QStringLiteral("lblTituloCalendario"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Selecione a data"));

        // The date box and the time picker light up while they have the focus.
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (QWidget* edit : std::initializer_list<QWidget*>{c.dtpData, c.dtpHora}) {
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            QCOMPARE(edit->palette().color(QPalette::Base), Look::FocusHighlight());
            c.chkDesligar->setFocus();
            QTRY_VERIFY(!edit->hasFocus());
            // On losing focus the base colour must fall back to the style's standard one, not stay
            // highlighted.
            QCOMPARE(edit->palette().color(QPalette::Base), edit->style()->standardPalette().color(QPalette::Base));
        }
        w->close();
        // Confirms that closing destroyed the window.
        QTRY_VERIFY(w.isNull());
    }

    // What the window shows when it opens: no schedule, a pending one, and
    // one that has fired (its past moment, still "Ativada").
    void showsTheSchedule_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("shutDown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("color");
        // With nothing scheduled the window shows today's date at 06:00, unchecked, with the grey
        // "Desativada" status.
        QTest::addRow("none") << "none" << QDate(2024, 3, 4) << QTime(6, 0) << false << Desativada << InactiveColor;
        QTest::addRow("pending") << "pending" << QDate(2024, 3, 5) << QTime(22, 15, 30) << true << Ativada
                                 << ActiveColor;
        QTest::addRow("fired") << "fired" << QDate(2024, 3, 5) << QTime(22, 15, 30) << true << Ativada << ActiveColor;
    }

    void showsTheSchedule()
    {
        QFETCH(QString, schedule);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, shutDown);
        QFETCH(QString, status);
        QFETCH(QColor, color);
        ScheduleWindowFixture f;
        if (schedule != QLatin1String("none")) {
            QVERIFY(f.schedule.flow.ScheduleHangUp(FromQDate(date) + FromQTime(time), shutDown));
            if (schedule == QLatin1String("fired")) {
                // The clock is moved one minute past the moment and the timer slot is run by hand
                // to make the hang-up happen; it is then no longer pending, yet the window still
                // reports it as active.
                f.fake.Clock().SetNow(FromQDate(date) + FromQTime(time) + OneMinute);
                f.schedule.flow.TimerDesconexaoTimer();
                QVERIFY(!f.schedule.flow.HangUpPending());
            }
        }
        const QPointer<TfrmAgendarDesconexao> w = f.Open();
        const Controls c(w);
        QCOMPARE(c.dtpData->date(), date);
        QCOMPARE(c.dtpHora->time(), time);
        QCOMPARE(c.chkDesligar->isChecked(), shutDown);
        QCOMPARE(c.Label3->text(), status);
        QCOMPARE(c.Label3->palette().color(QPalette::WindowText), color);
        w->close();
    }

    // "&Programar": a moment not later than now is refused and the window
    // stays; a later one is scheduled, told, and the window goes.
    void programar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("06:00 today, at 07:00") << QDate(2024, 3, 4) << QTime(6, 0) << false;
        // A moment equal to now is refused, so a schedule must be strictly later than the clock.
        QTest::addRow("07:00 today, this very moment") << QDate(2024, 3, 4) << QTime(7, 0) << false;
        QTest::addRow("06:00 tomorrow") << QDate(2024, 3, 5) << QTime(6, 0) << true;
        // A single second past 07:00 is already enough to be accepted.
        QTest::addRow("one second ahead") << QDate(2024, 3, 4) << QTime(7, 0, 1) << true;
    }

    void programar()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(bool, accepted);
        ScheduleWindowFixture f;
        const QPointer<TfrmAgendarDesconexao> w = f.Open();
        const Controls c(w);
        c.dtpData->setDate(date);
        c.dtpHora->setTime(time);
        QTest::mouseClick(c.chkDesligar, Qt::LeftButton);
        QTest::mouseClick(c.btnProgramar, Qt::LeftButton);
        // Exactly one info message each time: Success when accepted, Refusal otherwise.
        QCOMPARE(f.dialogs.Infos(), QStringList{accepted ? Success : Refusal});
        QCOMPARE(f.schedule.flow.HangUpPending(), accepted);
        if (accepted) {
            QTRY_VERIFY(w.isNull());
            QCOMPARE(f.schedule.state.ScheduledHangUpTime, FromQDate(date) + FromQTime(time));
            QVERIFY(f.schedule.state.ShutDownAfterHangUp);
        } else {
            QVERIFY(w);
            QVERIFY(w->isVisible());
            // A refused moment leaves nothing stored; the scheduled time stays at 0.
            QCOMPARE(f.schedule.state.ScheduledHangUpTime, 0.0);
            w->close();
        }
    }

    // "&Cancelar" asks only while a hang-up is pending, drops the schedule on
    // Yes, and closes the window in every case.
    void cancelar_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("statusNextTime");
        QTest::addRow("pending, Yes") << "pending" << true << true << Desativada;
        QTest::addRow("pending, No") << "pending" << false << true << Ativada;
        QTest::addRow("nothing scheduled") << "none" << true << false << Desativada;
        QTest::addRow("already fired") << "fired" << true << false << Ativada;
    }

    void cancelar()
    {
        QFETCH(QString, schedule);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, statusNextTime);
        ScheduleWindowFixture f;
        // 07:01, one minute after the fixture's clock.
        const TDateTime moment = SevenOClock() + OneMinute;
        if (schedule != QLatin1String("none")) {
            QVERIFY(f.schedule.flow.ScheduleHangUp(moment, true));
            if (schedule == QLatin1String("fired")) {
                // Brings the clock exactly to the moment, so the timer fires the hang-up.
                f.fake.Clock().AdvanceMinutes(1);
                f.schedule.flow.TimerDesconexaoTimer();
            }
        }
        // Queued before the window opens, so the recorder already has the answer when Cancelar
        // asks.
        f.dialogs.AnswerYesNo({answer});
        const QPointer<TfrmAgendarDesconexao> w = f.Open();
        const Controls c(w);
        QTest::mouseClick(c.btnCancelar, Qt::LeftButton);
        // Only the pending rows ask; with nothing scheduled or an already fired one, Cancelar
        // closes without a question.
        QCOMPARE(f.dialogs.Questions(), asked ? QStringList{CancelQuestion} : QStringList{});
        QTRY_VERIFY(w.isNull());
        // Only a pending schedule answered with No survives the click.
        QCOMPARE(f.schedule.flow.HangUpPending(), schedule == QLatin1String("pending") && !answer);

        // A second window shows what the first left behind: "already fired" still reads as active
        // although it was never cancelled.
        const QPointer<TfrmAgendarDesconexao> again = f.Open();
        const Controls a(again);
        QCOMPARE(a.Label3->text(), statusNextTime);
        if (statusNextTime == Ativada) {
            QCOMPARE(a.dtpData->date(), ToQDate(moment));
            // 07:01 comes from moment, that is 07:00 plus OneMinute.
            QCOMPARE(a.dtpHora->time(), QTime(7, 1));
        }
        again->close();
    }

    // The caption and the schedule are set each time the window is shown.
    void captionAndValuesOnEachShow()
    {
        ScheduleWindowFixture f;
        const QPointer<TfrmAgendarDesconexao> w = f.Open();
        const Controls c(w);
        w->setWindowTitle(QStringLiteral("outra"));
        c.dtpHora->setTime(QTime(9, 30));
        w->hide();
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral("Programar Desconexão"));
        // 06:00 is what the window shows when nothing is scheduled, so showing it again overwrites
        // the 09:30 set above.
        QCOMPARE(c.dtpHora->time(), QTime(6, 0));
        w->close();
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and window exposure checks need.
QTEST_MAIN(TestAgendarDesconexao)
#include "tst_agendardesconexao.moc"
