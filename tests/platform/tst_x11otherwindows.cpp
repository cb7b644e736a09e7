#include "platform/linux/X11OtherWindows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XClient.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QPoint>
#include <QProcess>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <unistd.h>

using platform::X11OtherWindows;
using testsupport::VirtualDisplay;

namespace {

const QString DateTimeTitle = QStringLiteral("Propriedades de Data e hora");
const QString OldDateTimeTitle = QStringLiteral("Propriedades de Data/hora");
const QString PrefixedTitle = QStringLiteral("Propriedades de Data e hora - Ajuda");
const QString OtherCaseTitle = QStringLiteral("propriedades de data e hora");

// ---- The program whose windows are looked for ----

// A window that says on standard output when it is on the screen and what
// input it gets, so the test sees what reaches it.
class ProbeWindow final : public QRasterWindow {
public:
    explicit ProbeWindow(const QString& title) { setTitle(title); }

protected:
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_announced) {
            m_announced = true;
            Say("window", title().toUtf8().constData());
        }
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void mousePressEvent(QMouseEvent*) override { Say("press"); }
    void keyPressEvent(QKeyEvent*) override { Say("key"); }

private:
    void Say(const char* what, const char* rest = "")
    {
        std::printf("%s %llu %s\n", what, static_cast<unsigned long long>(winId()), rest);
        std::fflush(stdout);
    }
    bool m_announced = false;
};

// "--windows TITLE...": one window per title, side by side, until standard
// input closes.
int ShowWindows(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::vector<std::unique_ptr<ProbeWindow>> windows;
    for (int i = 2; i < argc; ++i) {
        auto window = std::make_unique<ProbeWindow>(QString::fromUtf8(argv[i]));
        window->setGeometry(20 + (i - 2) * 240, 40, 200, 150);
        window->show();
        windows.push_back(std::move(window));
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// The windows program as the test starts it on its own display.
class WindowsProgram {
public:
    WindowsProgram(const QString& display, const QStringList& titles)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // It stands for someone else's program: in a sanitizer build, what the
        // strictest string checks find inside the toolkit's X11 keyboard
        // library is not this test's business.
        if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                                   QStringLiteral(":strict_string_checks=0"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--windows")} + titles);
        m_expected = int(titles.size());
    }
    ~WindowsProgram() { Close(); }

    // Reads what the program said so far; true once every window is up.
    bool AllShown()
    {
        Read();
        return ids.size() == m_expected;
    }
    // How often a line "<what> <window>" was said.
    int Count(const char* what, xcb_window_t window)
    {
        Read();
        const QByteArray line = QByteArray(what) + ' ' + QByteArray::number(window) + ' ';
        int count = 0;
        for (const QByteArray& l : m_lines)
            count += l.startsWith(line) ? 1 : 0;
        return count;
    }
    void Close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        testsupport::AwaitEnd(m_process);
    }

    QMap<QString, xcb_window_t> ids; // by title

private:
    void Read()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            m_lines << line;
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() >= 3 && words[0] == "window")
                ids[QString::fromUtf8(line.trimmed().mid(words[0].size() + words[1].size() + 2))] =
                    xcb_window_t(words[1].toULongLong());
        }
    }

    QProcess m_process;
    QList<QByteArray> m_lines;
    qsizetype m_expected = 0;
};

// ---- The test's own X client: the window manager it plays and the user's hands ----

using testsupport::Own;

// The shared client, and the window manager's part that the test plays.
class XClient final : public testsupport::XClient {
public:
    using testsupport::XClient::XClient;

    xcb_window_t CreateWindow(xcb_window_t parent, int x, int y, int width, int height, bool map,
                              std::uint32_t eventMask = 0, bool overrideRedirect = false)
    {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {0xFFFFFFu, overrideRedirect ? 1u : 0u, eventMask};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
                          std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        if (map)
            xcb_map_window(c, w);
        return w;
    }
    void SetBytes(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray& bytes)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, std::uint32_t(bytes.size()),
                            bytes.constData());
    }
    void SetWords(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& words)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, std::uint32_t(words.size()), words.data());
    }
    // What a window manager marks every window it manages with: normal state.
    void MarkManaged(xcb_window_t w)
    {
        const xcb_atom_t state = Atom("WM_STATE");
        SetWords(w, state, state, {1, XCB_WINDOW_NONE});
    }
    // Puts a window inside a frame of the test's own, as a window manager does;
    // answers the frame, which hears the clicks that reach it.
    xcb_window_t Frame(xcb_window_t client)
    {
        auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
        auto place = Own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr));
        const xcb_window_t frame = CreateWindow(root, place->dst_x - 10, place->dst_y - 30, geometry->width + 20,
                                                geometry->height + 40, true, XCB_EVENT_MASK_BUTTON_PRESS);
        xcb_reparent_window(c, client, frame, 10, 30);
        return frame;
    }
    void HearClicks(xcb_window_t w)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    }
    // Whether a click has reached `w` (one of the test's windows, or the
    // root, which the test listens on).
    bool Heard(xcb_window_t w)
    {
        while (auto event = Own(xcb_poll_for_event(c))) {
            if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
                m_heard.insert(reinterpret_cast<xcb_button_press_event_t*>(event.get())->event);
        }
        return m_heard.contains(w);
    }
    // The rectangles of the window's input region.
    int InputRectangles(xcb_window_t w)
    {
        auto reply =
            Own(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr));
        return reply ? int(reply->rectangles_len) : -1;
    }

private:
    std::set<xcb_window_t> m_heard;
};

std::vector<std::uint64_t> Find(X11OtherWindows& windows, const QString& title)
{
    std::vector<std::uint64_t> found;
    std::string error;
    if (!windows.FindByTitle(title.toStdString(), found, error))
        qWarning("FindByTitle failed: %s", error.c_str());
    return found;
}

} // namespace

class TestX11OtherWindows final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeWindowName_data();
    void decodeWindowName();
    void noDisplayToLookAt_data();
    void noDisplayToLookAt();
    void findsByExactTitleAndTakesItsInput_data();
    void findsByExactTitleAndTakesItsInput();
    void displayGoingAway();
};

void TestX11OtherWindows::decodeWindowName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("title");

    QTest::addRow("UTF-8 as it is") << "UTF8_STRING" << QByteArray("Rel\xc3\xb3gio") << true << "Relógio";
    QTest::addRow("Latin-1 string") << "STRING" << QByteArray("Rel\xf3gio") << true << "Relógio";
    QTest::addRow("ASCII string") << "STRING" << DateTimeTitle.toLatin1() << true << DateTimeTitle;
    QTest::addRow("compound text without escapes is Latin-1")
        << "COMPOUND_TEXT" << QByteArray("Hor\xe1rio") << true << "Horário";
    QTest::addRow("compound text switching character sets")
        << "COMPOUND_TEXT" << QByteArray("\x1b%GRel\xc3\xb3gio\x1b%@") << false << "";
    QTest::addRow("unknown type") << "TEXT" << QByteArray("Relogio") << false << "";
    QTest::addRow("empty name") << "STRING" << QByteArray() << true << "";
}

void TestX11OtherWindows::decodeWindowName()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decoded);
    QFETCH(QString, title);
    const std::optional<std::string> name = platform::DecodeWindowName(type.toStdString(), bytes.toStdString());
    QCOMPARE(name.has_value(), decoded);
    if (decoded)
        QCOMPARE(QString::fromStdString(*name), title);
}

void TestX11OtherWindows::noDisplayToLookAt_data()
{
    QTest::addColumn<QByteArray>("display");        // the session's DISPLAY, "<unset>" for none
    QTest::addColumn<QByteArray>("waylandDisplay"); // the session's WAYLAND_DISPLAY, "<unset>" for none
    QTest::addColumn<QString>("reason");

    QTest::addRow("Wayland without XWayland") << QByteArray("<unset>") << QByteArray("wayland-0") << "Wayland";
    QTest::addRow("empty DISPLAY on Wayland") << QByteArray("") << QByteArray("wayland-0") << "Wayland";
    QTest::addRow("no graphical session") << QByteArray("<unset>") << QByteArray("<unset>") << "DISPLAY";
}

void TestX11OtherWindows::noDisplayToLookAt()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QString, reason);

    const QByteArray oldDisplay = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    const bool hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const auto set = [](const char* name, const QByteArray& value) {
        if (value == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);

    X11OtherWindows windows;
    std::vector<std::uint64_t> found{1};
    std::string findError, disableError;
    const bool searched = windows.FindByTitle(DateTimeTitle.toStdString(), found, findError);
    const bool disabled = windows.Disable(0x200001, disableError);

    set("DISPLAY", hadDisplay ? oldDisplay : QByteArray("<unset>"));
    set("WAYLAND_DISPLAY", hadWayland ? oldWayland : QByteArray("<unset>"));

    QVERIFY(!searched);
    QVERIFY(found.empty());
    QVERIFY2(QString::fromStdString(findError).contains(reason), findError.c_str());
    QVERIFY(!disabled);
    QCOMPARE(disableError, findError);
}

void TestX11OtherWindows::findsByExactTitleAndTakesItsInput_data()
{
    QTest::addColumn<bool>("clientList"); // the window manager keeps _NET_CLIENT_LIST
    QTest::addColumn<bool>("frames");     // it puts each window in a frame of its own
    QTest::addColumn<bool>("wmState");    // it marks the windows it manages with WM_STATE

    QTest::addRow("window manager with a client list") << true << true << false;
    QTest::addRow("window manager with frames and no list") << false << true << true;
    QTest::addRow("no window manager") << false << false << false;
}

void TestX11OtherWindows::findsByExactTitleAndTakesItsInput()
{
    QFETCH(bool, clientList);
    QFETCH(bool, frames);
    QFETCH(bool, wmState);

    VirtualDisplay display;
    if (!display.Why().isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a display of the test's own: ") + display.Why()));
    XClient x(display.Name());
    QVERIFY(x.Ok());

    const QStringList titles{DateTimeTitle, PrefixedTitle, OtherCaseTitle, OldDateTimeTitle};
    WindowsProgram program(display.Name(), titles);
    QTRY_VERIFY_WITH_TIMEOUT(program.AllShown(), 30000);
    const xcb_window_t target = program.ids.value(DateTimeTitle);
    const xcb_window_t neighbour = program.ids.value(OldDateTimeTitle);

    // Windows of the test's own: one named in Latin-1 through WM_NAME alone,
    // and one of the same title as the target that is not on the screen.
    const xcb_window_t latin1 = x.CreateWindow(x.root, 20, 300, 120, 80, true);
    x.SetBytes(latin1, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, QByteArray("Rel\xf3gio"));
    const xcb_window_t hidden = x.CreateWindow(x.root, 200, 300, 120, 80, false);
    x.SetBytes(hidden, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"), DateTimeTitle.toUtf8());

    // The window manager the test plays.
    xcb_window_t beneath = x.root; // where a click on the target goes once it is disabled
    if (frames)
        beneath = x.Frame(target);
    else
        x.HearClicks(x.root);
    std::vector<std::uint32_t> managed{latin1};
    for (const xcb_window_t w : std::as_const(program.ids))
        managed.push_back(w);
    if (frames) {
        for (const xcb_window_t w : std::as_const(program.ids)) {
            if (w != target)
                x.Frame(w);
        }
    }
    if (wmState) {
        for (const std::uint32_t w : managed)
            x.MarkManaged(w);
    }
    if (clientList)
        x.SetWords(x.root, x.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, managed);
    x.Sync();

    X11OtherWindows windows(display.Name().toStdString());
    QCOMPARE(Find(windows, DateTimeTitle), std::vector<std::uint64_t>{target});
    QCOMPARE(Find(windows, OldDateTimeTitle), std::vector<std::uint64_t>{neighbour});
    QCOMPARE(Find(windows, QStringLiteral("Rel\u00f3gio")), std::vector<std::uint64_t>{latin1});
    QCOMPARE(Find(windows, QStringLiteral("Propriedades de Data")), std::vector<std::uint64_t>{});

    // Before: the window takes clicks and keys.
    const QPoint centre = x.Centre(target);
    x.Click(centre);
    QTRY_COMPARE_WITH_TIMEOUT(program.Count("press", target), 1, 20000);
    QVERIFY(!x.Heard(beneath));
    x.SetFocus(target);
    x.Type(38);
    QTRY_COMPARE_WITH_TIMEOUT(program.Count("key", target), 1, 20000);
    QVERIFY(x.Words(target, x.Atom("WM_PROTOCOLS")) != std::vector<std::uint32_t>{});

    std::string error;
    QVERIFY2(windows.Disable(target, error), error.c_str());
    x.Sync();

    // After: it stays on the screen, with no input region and no keyboard.
    QCOMPARE(x.InputRectangles(target), 0);
    QCOMPARE(Find(windows, DateTimeTitle), std::vector<std::uint64_t>{target});
    QVERIFY(x.Focus() != target);
    const std::vector<std::uint32_t> hints = x.Words(target, XCB_ATOM_WM_HINTS);
    QVERIFY(hints.size() >= 2);
    QVERIFY(hints[0] & 1u); // the input hint is given ...
    QCOMPARE(hints[1], 0u); // ... and says no
    const std::vector<std::uint32_t> protocols = x.Words(target, x.Atom("WM_PROTOCOLS"));
    QVERIFY(!std::count(protocols.begin(), protocols.end(), x.Atom("WM_TAKE_FOCUS")));
    QVERIFY(std::count(protocols.begin(), protocols.end(), x.Atom("WM_DELETE_WINDOW")));

    // A click on it now lands on what lies beneath, and a key typed goes
    // elsewhere; a click on its neighbour, which the program handles after
    // them, shows that nothing reached it meanwhile.
    x.Click(centre);
    QTRY_VERIFY_WITH_TIMEOUT(x.Heard(beneath), 20000);
    x.Type(38);
    x.Click(x.Centre(neighbour));
    QTRY_COMPARE_WITH_TIMEOUT(program.Count("press", neighbour), 1, 20000);
    QCOMPARE(program.Count("press", target), 1);
    QCOMPARE(program.Count("key", target), 1);

    // Again on the next pass: nothing changes, nothing fails.
    QVERIFY2(windows.Disable(target, error), error.c_str());
    QCOMPARE(x.Words(target, XCB_ATOM_WM_HINTS), hints);
    QCOMPARE(x.InputRectangles(target), 0);

    // Once the program has closed its windows (the window manager's list may
    // still name them for a moment), nothing is found and nothing disabled.
    program.Close();
    QCOMPARE(Find(windows, DateTimeTitle), std::vector<std::uint64_t>{});
    QVERIFY(!windows.Disable(target, error));
    QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("fechada")), error.c_str());
}

void TestX11OtherWindows::displayGoingAway()
{
    VirtualDisplay display;
    if (!display.Why().isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a display of the test's own: ") + display.Why()));
    std::uint32_t w = 0;
    {
        XClient x(display.Name());
        QVERIFY(x.Ok());
        w = x.CreateWindow(x.root, 10, 10, 100, 100, true);
        x.SetBytes(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, DateTimeTitle.toLatin1());
        x.Sync();
        X11OtherWindows windows(display.Name().toStdString());
        QCOMPARE(Find(windows, DateTimeTitle), std::vector<std::uint64_t>{w});
    }

    X11OtherWindows windows(display.Name().toStdString());
    std::vector<std::uint64_t> found;
    std::string error;
    QVERIFY(windows.FindByTitle(DateTimeTitle.toStdString(), found, error));
    QVERIFY(found.empty()); // its creator has gone, and the window with it
    // The session ends: an error, never a crash or a hang. (No second try here:
    // the display's number is free again and may belong to someone else.)
    display.Stop();
    QVERIFY(!windows.FindByTitle(DateTimeTitle.toStdString(), found, error));
    QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("perdida")), error.c_str());
    QVERIFY(found.empty());
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--windows") == 0)
        return ShowWindows(argc, argv);
    QCoreApplication app(argc, argv);
    TestX11OtherWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11otherwindows.moc"
