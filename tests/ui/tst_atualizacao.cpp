// The tariff update window and its log window, offscreen, opened through the
// window hub the way the tray opens them, over the engine as the windows see
// it.

#include "ui/Look.h"
#include "ui/WindowHub.h"
#include "ui/uAtualizacao.h"
#include "ui/uLogAtualizacao.h"

#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

const QString Running = QStringLiteral("Uma atualização de tarifas já está em andamento.");
const QString NoServer = QStringLiteral("Nenhum servidor de atualização de tarifas está configurado.");
const QString NotConnected = QStringLiteral("Para checar as atualizações você deve estar conectado à Internet.");

// The update window open through the hub, the detail colour set to a colour
// of its own (RGB 200, 30, 60).
class WindowFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    FakeEngineServices engine{dm, fake.Clock()};
    TWindowHub hub{engine};
    QPointer<TfrmAtualizacao> window;

    WindowFixture()
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        EditConfig([](TDM& dm) { dm.cdsConfigDetailColor->SetAsInteger(200 | 30 << 8 | 60 << 16); });
        hub.ShowTariffUpdateWindow();
        window = hub.TariffUpdateWindow();
    }

    TfrmLogAtualizacao* Log() const { return hub.UpdateLogWindow(); }
    QString LogText() const { return Log() ? Log()->Memo()->toPlainText() : QStringLiteral("<no log window>"); }
};

const QColor Detail(200, 30, 60);

} // namespace

class TestAtualizacao final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void looksAsDocumented()
    {
        WindowFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Atualização Automática de Tarifas"));
        QVERIFY(f.window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(f.window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.window->LogButton()->text(), QStringLiteral("&Exibir Log..."));
        QCOMPARE(f.window->UpdateButton()->text(), QStringLiteral("&Atualizar Tarifas"));
        QCOMPARE(f.window->ProgressBar()->toolTip(),
                 QStringLiteral("Indicação do progresso\nde download do arquivo\nde atualização"));
        auto* label = f.window->findChild<QLabel*>(QStringLiteral("lblProgresso"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Progresso do download do arquivo de atualização"));

        // The detail colour on the label, the buttons' captions and the frame.
        QCOMPARE(label->palette().color(QPalette::WindowText), Detail);
        QCOMPARE(f.window->LogButton()->palette().color(QPalette::ButtonText), Detail);
        QCOMPARE(f.window->UpdateButton()->palette().color(QPalette::ButtonText), Detail);
        auto* frame = f.window->findChild<TDottedFrame*>();
        QVERIFY(frame);
        QCOMPARE(frame->OutlineColor(), Detail);
        QCOMPARE(f.window->palette().color(QPalette::Window), Look::DialogBackground());

        f.window->LogButton()->click();
        TfrmLogAtualizacao* log = f.Log();
        QVERIFY(log);
        QCOMPARE(log->windowTitle(), QStringLiteral("Log do Processo de Atualização de Tarifas"));
        QVERIFY(log->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(log->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(log->size(), QSize(444, 221));
        QVERIFY(log->Memo()->isReadOnly());
        QCOMPARE(log->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(log->Memo()->palette().color(QPalette::Text), Detail);
    }

    // 100 pixels from the top of the screen, centred; the log window directly
    // below it, wherever the update window has been moved since.
    void placement()
    {
        WindowFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.window));
        const QRect screen = f.window->screen()->geometry();
        const QRect frame = f.window->frameGeometry();
        QCOMPARE(frame.top(), screen.top() + 100);
        QVERIFY2(std::abs((frame.left() - screen.left()) - (screen.right() - frame.right())) <= 1,
                 qPrintable(QStringLiteral("%1 in %2").arg(frame.left()).arg(screen.width())));

        f.window->LogButton()->click();
        QVERIFY(QTest::qWaitForWindowExposed(f.Log()));
        QCOMPARE(f.Log()->frameGeometry().top(), frame.top() + frame.height() + 2);
        QCOMPARE(f.Log()->frameGeometry().left(), frame.left());

        f.window->move(frame.left() - 40, frame.top() + 30);
        f.window->LogButton()->click();
        QCOMPARE(f.Log()->frameGeometry().top(), f.window->frameGeometry().bottom() + 1 + 2);
        QCOMPARE(f.Log()->frameGeometry().left(), frame.left() - 40);
    }

    // "&Exibir Log..." shows the latest update's log, once however often it
    // is pressed; with no update since start-up the log is empty.
    void showLog()
    {
        WindowFixture f;
        f.window->LogButton()->click();
        QVERIFY(f.Log()->isVisible());
        QCOMPARE(f.LogText(), QString());

        f.engine.tariffUpdateLog = {QStringLiteral("Verificando se existem novas atualizações de tarifa..."),
                                    QString()};
        f.window->LogButton()->click();
        f.window->LogButton()->click();
        QCOMPARE(f.LogText(), QStringLiteral("Verificando se existem novas atualizações de tarifa...\n"));
        QCOMPARE(f.engine.calls, QStringList());
        QVERIFY(f.dialogs.Infos().isEmpty());
    }

    void updateButton_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("starts");
        QTest::addRow("not connected") << false << QString() << NotConnected << false;
        QTest::addRow("not connected, whatever else") << false << Running << NotConnected << false;
        QTest::addRow("an update is running") << true << Running << Running << false;
        QTest::addRow("no update server") << true << NoServer << NoServer << false;
        QTest::addRow("starts") << true << QString() << QString() << true;
    }

    // "&Atualizar Tarifas" starts an update with the log window open below,
    // or says in a box why it cannot.
    void updateButton()
    {
        QFETCH(bool, connected);
        QFETCH(QString, refusal);
        QFETCH(QString, info);
        QFETCH(bool, starts);
        WindowFixture f;
        f.engine.connected = connected;
        f.engine.tariffUpdateRefusal = refusal;
        f.engine.tariffUpdateLog = {QStringLiteral("Não há novas atualizações de tarifa no momento."), QString()};
        QTest::mouseClick(f.window->UpdateButton(), Qt::LeftButton);

        QCOMPARE(f.dialogs.Infos(), info.isEmpty() ? QStringList() : QStringList{info});
        QCOMPARE(f.engine.calls, starts ? QStringList{QStringLiteral("StartTariffUpdate")} : QStringList());
        QCOMPARE(f.Log() != nullptr, starts);
        if (starts) {
            QVERIFY(f.Log()->isVisible());
            QCOMPARE(f.LogText(), QStringLiteral("Não há novas atualizações de tarifa no momento.\n"));
        }
    }

    // Closing the update window closes the log window; both are destroyed
    // and forgotten, and the tray opens a new update window next time.
    void closeClosesTheLogWindow()
    {
        WindowFixture f;
        f.window->LogButton()->click();
        const QPointer<TfrmLogAtualizacao> log = f.Log();
        QVERIFY(log);
        QVERIFY(f.window->close());
        QTRY_VERIFY(f.window.isNull() && log.isNull());
        QVERIFY(!f.hub.TariffUpdateWindowOpen());
        QVERIFY(!f.hub.UpdateLogWindowOpen());

        // The log window alone closes alone.
        f.hub.ShowTariffUpdateWindow();
        QPointer<TfrmAtualizacao> again = f.hub.TariffUpdateWindow();
        QVERIFY(again);
        again->LogButton()->click();
        const QPointer<TfrmLogAtualizacao> second = f.Log();
        QVERIFY(second->close());
        QTRY_VERIFY(second.isNull());
        QVERIFY(again && again->isVisible());
    }

    void progress_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("totsize");
        QTest::addRow("first block") << 4096 << 10000;
        QTest::addRow("complete") << 10000 << 10000;
        // Without a length (a range of 0 to 0) the bar shows that something
        // is arriving.
        QTest::addRow("no length given") << 8192 << 0;
    }

    void progress()
    {
        QFETCH(int, size);
        QFETCH(int, totsize);
        WindowFixture f;
        f.window->SetProgress(size, totsize);
        QCOMPARE(f.window->ProgressBar()->maximum(), totsize);
        QCOMPARE(f.window->ProgressBar()->value(), size);
    }
};

QTEST_MAIN(TestAtualizacao)
#include "tst_atualizacao.moc"
