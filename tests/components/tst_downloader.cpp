// The downloader against a local HTTP server on loopback: the events of each
// kind of answer in their order, on the download thread; the target file old
// or complete new, never cut off; no run that hangs.

#include "components/DownloadAnswer.h"
#include "components/DownloadBase64.h"
#include "components/DownloadProxy.h"
#include "components/Downloader.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <tuple>

using Reply = LocalHttpServer::Reply;
// Registers Reply with Qt's meta-type system so that QTest data columns can carry it by value and
// QFETCH can read it back out.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

namespace {

// The Last-Modified time of every answer that Answer builds. Item dates in these tests are written
// as shifts from it, in whole or in part seconds, so one constant decides "newer", "same" and
// "older".
const QDateTime Modified(QDate(2024, 3, 1), QTime(12, 0, 0), Qt::UTC);
// Written to the target before each test. A target that still reads this after a run was never
// replaced, whatever the events say.
const QByteArray OldFile = "velho\r\n";
const QString ServerName = QStringLiteral("pulsimtax.zip");

// Makes a payload of exactly size bytes that cycles through 'a' to 'z' (index 0 is 'a', index 27
// is 'b'), so file contents can be compared byte for byte. A size of 0 gives an empty array.
QByteArray Body(qsizetype size)
{
    // Qt::Uninitialized skips the zero fill, because the loop below writes every byte.
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}

// Builds a Reply with the given body and, unless lastModified is false, the fixed Last-Modified
// time. Status, Content-Length and behaviour keep Reply's own defaults, and the tests change those
// fields on the copy afterwards.
Reply Answer(const QByteArray& body, bool lastModified = true)
{
    Reply reply;
    reply.Body = body;
    if (lastModified)
        reply.LastModified = Modified;
    return reply;
}

// Every event of a downloader as a line of text, with the thread it came on.
// Runs of progress events show as their last one; all of them are kept
// apart. The server's address and the temporary folder read "<server>" and
// "<dir>", so that expected lines can be written down.
class Recorder final {
public:
    // Installs a handler on every downloader event. These handlers run on the download thread, as
    // the download test checks, so every append goes through m_mutex. The server's base address
    // and the folder are kept for the replacements done in Add.
    Recorder(TDownloader& downloader, const QString& server, const QString& folder)
        : m_server(server)
        , m_folder(folder)
    {
        downloader.OnFileStart = [this](QObject*, int idx) { Add(QStringLiteral("FileStart %1").arg(idx)); };
        downloader.OnURLNotFound = [this](QObject*, const QString& url) { Add(QStringLiteral("URLNotFound ") + url); };
        downloader.OnError = [this](QObject*, int code) { Add(QStringLiteral("Error %1").arg(code)); };
        downloader.OnErrorInfo = [this](QObject*, int code, const QString& info) {
            Add(QStringLiteral("ErrorInfo %1 ").arg(code) + info);
        };
        downloader.OnNoNewFileFound = [this](QObject*, const QString& file, TDateTime current, TDateTime found) {
            Add(QStringLiteral("NoNewFileFound %1 %2 %3").arg(file, Date(current), Date(found)));
        };
        // Answers the overwrite question with allowOverwrite as it stands when the event fires, so
        // a test must set it before Run.
        downloader.OnCopyOverWrite = [this](QObject*, const QString& file, bool& allow) {
            Add(QStringLiteral("CopyOverWrite ") + file);
            allow = allowOverwrite;
        };
        // Progress does not go through Add. Every raw triple is kept in progress, but in m_events
        // a progress line replaces the line before it when that line is also progress. For
        // example, 4096, 8192, 10000 and 10000 show as the single line "CopyProgress 1
        // 10000/10000".
        downloader.OnCopyProgress = [this](QObject*, int fileidx, int size, int totsize) {
            const QMutexLocker lock(&m_mutex);
            progress.append({fileidx, size, totsize});
            const QString line = QStringLiteral("CopyProgress %1 %2/%3").arg(fileidx).arg(size).arg(totsize);
            // Only a directly preceding progress line is merged. Progress that comes after any
            // other event starts a new line.
            if (!m_events.isEmpty() && m_events.back().startsWith(QLatin1String("CopyProgress ")))
                m_events.back() = line;
            else
                m_events << line;
            // A thread is logged for every progress event, even a merged one, so Threads() can be
            // longer than Events(). The tests only look at which threads appear.
            m_threads << QThread::currentThread();
        };
        downloader.OnFileDone = [this](QObject*, int idx) { Add(QStringLiteral("FileDone %1").arg(idx)); };
        downloader.OnCopyCancel = [this](QObject*) { Add(QStringLiteral("CopyCancel")); };
        // Compares the sender with the downloader, so an event raised in another component's name
        // shows up as a mismatched line. done is set after the line is added, so a test that sees
        // done true also finds CopyDone in Events.
        downloader.OnCopyDone = [this, &downloader](QObject* sender) {
            Add(sender == &downloader ? QStringLiteral("CopyDone") : QStringLiteral("CopyDone from a stranger"));
            done = true;
        };
    }

    // Returns a copy taken under the lock, so the test thread gets a consistent snapshot while the
    // download thread may still be appending.
    QStringList Events() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // Same snapshot rule as Events, for the thread of each logged event.
    QList<QThread*> Threads() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_threads;
    }

    // Atomic because it is written on the download thread and polled on the test thread by Run and
    // by the tests that wait themselves.
    std::atomic<bool> done{false};
    // A plain bool, read by the overwrite handler. Tests set it on their own thread before the run
    // starts.
    bool allowOverwrite = true;
    // Every progress triple, unmerged. It is appended under m_mutex but read directly, and the
    // tests read it only after Run has returned.
    QList<std::tuple<int, int, int>> progress;

private:
    // Prints dates with day before month, because initTestCase sets the Brazilian format settings
    // before any run.
    static QString Date(TDateTime value) { return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), value); }

    // Replaces the server's base address with "<server>" and the folder, in native separators,
    // with "<dir>" before storing the line. For example, a URLNotFound line for the fixture's
    // default item is stored as "URLNotFound <server>/pulsimtax.zip". Addresses on any other port,
    // as in refusedConnection, stay as they are.
    void Add(QString line)
    {
        line.replace(m_server, QStringLiteral("<server>"));
        line.replace(QDir::toNativeSeparators(m_folder), QStringLiteral("<dir>"));
        const QMutexLocker lock(&m_mutex);
        m_events << line;
        m_threads << QThread::currentThread();
    }

    QString m_server;
    QString m_folder;
    // Mutable so that the const accessors Events and Threads can lock it.
    mutable QMutex m_mutex;
    QStringList m_events;
    QList<QThread*> m_threads;
};

// Expected lines ending in "*" match any line that starts with the rest.
bool Matches(const QStringList& actual, const QStringList& expected)
{
    // The sizes must be equal. A wildcard line matches exactly one actual line and never absorbs
    // extra ones.
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QString& want = expected[i];
        // A "*" counts only as the last character. chopped(1) drops it and the rest must be a
        // prefix, so "Transfer interrupted: *" matches any reason text after the colon. An
        // expected line without a star must match exactly.
        if (want.endsWith(QLatin1Char('*')) ? !actual[i].startsWith(want.chopped(1)) : actual[i] != want)
            return false;
    }
    return true;
}

// A server, a program folder holding an old Tarifas.dat, a downloader with
// one item for it and a recorder on its events.
struct Fixture {
    LocalHttpServer server;
    // The temporary folder and everything the downloader left in it are removed when the fixture
    // goes.
    QTemporaryDir dir;
    TDownloader downloader;
    // Held by pointer so that it can be built in the constructor body after Listen, since the
    // server's base address is known only once it listens.
    std::unique_ptr<Recorder> recorder;

    // The server listening and the old file in place; each test checks it
    // first (a check in here could not end the test).
    bool ready = false;

    // The order matters: listen first, then write the old file, then create the recorder from the
    // now known address. The 10 s timeouts are defaults, and the download rows override them.
    Fixture()
    {
        // Because of the short-circuit, the old file is not written when Listen fails, and ready
        // stays false either way.
        ready = server.Listen() && testsupport::WriteBytes(Target(), OldFile);
        recorder = std::make_unique<Recorder>(downloader, server.Url(QString()).toString(), dir.path());
        downloader.SetConnectTimeout(10000);
        downloader.SetReadTimeout(10000);
    }

    QString Target() const { return dir.filePath(QStringLiteral("Tarifas.dat")); }

    // Adds an item for the default path whose own date is one second before the server's, with
    // newer-only copying on. A plain Answer therefore counts as newer and gets downloaded. The
    // returned reference lets tests adjust the item before Run.
    TDownloadItem& AddItem(const QString& path = QStringLiteral("/pulsimtax.zip"))
    {
        TDownloadItem& item = downloader.Items().Add();
        item.URL = server.Url(path).toString();
        item.TargetDir = dir.path();
        item.TargetFilename = QStringLiteral("Tarifas.dat");
        item.CopyNewerOnly = true;
        // One second earlier than the server's Last-Modified, so by default the server's file is
        // newer.
        item.FileDate = FromQDateTime(Modified) - OneSecond;
        return item;
    }

    // Runs and waits for the end of the run and of its thread.
    bool Run()
    {
        // Execute returns at once, as executeReturnsAtOnce shows, so the rest of Run has to wait.
        downloader.Execute();
        // qWaitFor processes the test thread's events while waiting. Blocking calls queued to this
        // thread and error boxes need that. The limit is 20 s, and a timeout returns false for the
        // caller's QVERIFY.
        if (!QTest::qWaitFor([&] { return recorder->done.load(); }, 20000))
            return false;
        // CopyDone is raised from inside the run, before its thread has finished, so Running is
        // awaited separately.
        return QTest::qWaitFor([&] { return !downloader.Running(); }, 20000);
    }

    // The files of the folder: no temporary file may be left behind.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

// Each test builds its own Fixture, and so its own server, folder and downloader. Nothing carries
// over between tests except the process environment and the format settings.
class TestDownloader final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests.
    void initTestCase()
    {
        // Every request goes straight to the local server, whatever proxy
        // this machine's environment names.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        // Makes the dates in NoNewFileFound lines read day/month/year, as the expected lines are
        // written.
        SetFormatSettings(TFormatSettings::Brazilian());
    }

    // One row per kind of server answer. The columns give the reply, what the redirect target
    // answers, the item settings, the expected event lines, and the bytes the target must hold
    // afterwards.
    void download_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<Reply>("redirected"); // what /real/pulsimtax.zip answers
        QTest::addColumn<bool>("copyNewerOnly");
        QTest::addColumn<double>("fileDateShift"); // seconds from the server's date
        QTest::addColumn<int>("timeout");          // ms, connect and read
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QByteArray>("target");

        // 10000 bytes is two full 4096-byte blocks plus 1808, which gives the progress steps seen
        // in progressComesInBlocks.
        const QByteArray body = Body(10000);
        const QString overwrite = QStringLiteral("CopyOverWrite <dir>/Tarifas.dat");
        // The full success sequence. CopyOverWrite appears because the old Tarifas.dat already
        // exists, and the progress events merge into one line.
        const QStringList downloaded{"FileStart 0", overwrite, "CopyProgress 1 10000/10000", "FileDone 0", "CopyDone"};
        const QStringList notNewer{"FileStart 0",
                                   "NoNewFileFound pulsimtax.zip 01/03/2024 12:00:00 01/03/2024 12:00:00", "FileDone 0",
                                   "CopyDone"};
        // Builds FileStart, then any lines in before, then Error and ErrorInfo with the same code,
        // then FileDone and CopyDone. With before empty that is five lines, for example for
        // failed(404, ...).
        auto failed = [](int code, const QString& info, QStringList before = {}) {
            return QStringList{"FileStart 0"} + before +
                   QStringList{QStringLiteral("Error %1").arg(code), QStringLiteral("ErrorInfo %1 ").arg(code) + info,
                               "FileDone 0", "CopyDone"};
        };
        // A default Reply for the redirect path in rows that never request it.
        const Reply none;

        // A shift of -1 makes the local date one second older than the server's, so the file is
        // copied. Shifts of 0 and +1 leave the file as it is and raise NoNewFileFound.
        QTest::addRow("newer by one second") << Answer(body) << none << true << -1.0 << 10000 << downloaded << body;
        QTest::addRow("same date") << Answer(body) << none << true << 0.0 << 10000 << notNewer << OldFile;
        QTest::addRow("one second older") << Answer(body) << none << true << 1.0 << 10000 << notNewer << OldFile;
        // A local date just under a millisecond older still counts as the same date. Per the row
        // name, differences this small are not treated as newer.
        QTest::addRow("less than a millisecond older is the same date")
            << Answer(body) << none << true << -0.0004 << 10000 << notNewer << OldFile;

        // For 404 and 500 the error code equals the HTTP status. The error comes before any body
        // handling, so there is no CopyOverWrite line.
        Reply notFound = Answer("Not here");
        notFound.Status = 404;
        QTest::addRow("404") << notFound << none << true << -1.0 << 10000
                             << failed(404, QStringLiteral("Returned http error code 404")) << OldFile;
        Reply serverError = Answer("Broken");
        serverError.Status = 500;
        QTest::addRow("500") << serverError << none << true << -1.0 << 10000
                             << failed(500, QStringLiteral("Returned http error code 500")) << OldFile;

        // With newer-only copying and no Last-Modified header there is nothing to compare, so
        // error 6 is raised. With newer-only off and a shift of 0, the same answer is simply
        // copied.
        QTest::addRow("no Last-Modified, newer only")
            << Answer(body, false) << none << true << -1.0 << 10000
            << failed(6, QStringLiteral("No Last-Modified date from <server>/pulsimtax.zip")) << OldFile;
        QTest::addRow("no Last-Modified, any date")
            << Answer(body, false) << none << false << 0.0 << 10000 << downloaded << body;

        // A 302 with a relative Location. The downloader follows it to the second path, and the
        // events match a direct download, with no event for the redirect itself.
        Reply redirect = Answer("Moved");
        redirect.Status = 302;
        redirect.Headers.append(std::pair<QByteArray, QByteArray>("Location", "/real/pulsimtax.zip"));
        QTest::addRow("redirect") << redirect << Answer(body) << true << -1.0 << 10000 << downloaded << body;

        // The server sends 5000 of the 10000 bytes and closes. Progress reaches only the first
        // full 4096-byte block, error 4 follows, and the "*" allows any reason text. The target
        // keeps the old bytes, so a partial body never replaces it.
        Reply cutOff = Answer(body);
        cutOff.Behaviour = Reply::Mode::CutOff;
        cutOff.SendBytes = 5000;
        QTest::addRow("cut-off body") << cutOff << none << true << -1.0 << 10000
                                      << failed(4, QStringLiteral("Transfer interrupted: *"),
                                                {overwrite, "CopyProgress 1 4096/10000"})
                                      << OldFile;

        // Same 5000 bytes, but the connection stays open. The 400 ms read timeout ends the
        // transfer, with an exact reason text.
        Reply stall = cutOff;
        stall.Behaviour = Reply::Mode::Stall;
        QTest::addRow("body stalls") << stall << none << true << -1.0 << 400
                                     << failed(4, QStringLiteral("Transfer interrupted: no data for 400 ms"),
                                               {overwrite, "CopyProgress 1 4096/10000"})
                                     << OldFile;

        // Without Content-Length the total is reported as 0, as in "10000/0", and the download
        // still completes.
        Reply noLength = Answer(body);
        noLength.ContentLength = false;
        QTest::addRow("no Content-Length")
            << noLength << none << true << -1.0 << 10000
            << QStringList{"FileStart 0", overwrite, "CopyProgress 1 10000/0", "FileDone 0", "CopyDone"} << body;

        // The size limit is 1048576 bytes. An announced larger size is refused before any body
        // handling, with no CopyOverWrite.
        const QString tooLarge = QStringLiteral("File larger than 1048576 bytes: <server>/pulsimtax.zip");
        QTest::addRow("huge body announced")
            << Answer(Body(2 * 1024 * 1024)) << none << true << -1.0 << 10000 << failed(5, tooLarge) << OldFile;
        // Without an announced size, reading goes on until the limit is reached. It reports
        // "1048576/0" and then error 5, and the old file stays.
        Reply hugeUnannounced = Answer(Body(2 * 1024 * 1024));
        hugeUnannounced.ContentLength = false;
        QTest::addRow("huge body without Content-Length")
            << hugeUnannounced << none << true << -1.0 << 10000
            << failed(5, tooLarge, {overwrite, "CopyProgress 1 1048576/0"}) << OldFile;
        // A body of exactly the limit is accepted.
        QTest::addRow("exactly the largest body")
            << Answer(Body(1024 * 1024)) << none << true << -1.0 << 10000
            << QStringList{"FileStart 0", overwrite, "CopyProgress 1 1048576/1048576", "FileDone 0", "CopyDone"}
            << Body(1024 * 1024);

        // The server accepts the connection and never answers. After the 400 ms timeout this is
        // reported as URLNotFound rather than as an Error line.
        Reply silent = Answer(body);
        silent.Behaviour = Reply::Mode::Silent;
        QTest::addRow("accepts and never answers")
            << silent << none << true << -1.0 << 400
            << QStringList{"FileStart 0", "URLNotFound <server>/pulsimtax.zip", "FileDone 0", "CopyDone"} << OldFile;

        // An empty body still asks to overwrite and reports "0/0", and the target becomes an empty
        // file.
        QTest::addRow("empty body") << Answer(QByteArray()) << none << true << -1.0 << 10000
                                    << QStringList{"FileStart 0", overwrite, "CopyProgress 1 0/0", "FileDone 0",
                                                   "CopyDone"}
                                    << QByteArray();
    }

    void download()
    {
        QFETCH(Reply, reply);
        QFETCH(Reply, redirected);
        QFETCH(bool, copyNewerOnly);
        QFETCH(double, fileDateShift);
        QFETCH(int, timeout);
        QFETCH(QStringList, events);
        QFETCH(QByteArray, target);
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), reply);
        f.server.SetReply(QStringLiteral("/real/pulsimtax.zip"), redirected);
        TDownloadItem& item = f.AddItem();
        item.CopyNewerOnly = copyNewerOnly;
        // The shift is in seconds, scaled by OneSecond, so -0.0004 gives a part of a second.
        item.FileDate = FromQDateTime(Modified) + fileDateShift * OneSecond;
        f.downloader.SetConnectTimeout(timeout);
        f.downloader.SetReadTimeout(timeout);

        QVERIFY(f.Run());
        // On a mismatch, the actual event lines are printed one per line as the failure message.
        QVERIFY2(Matches(f.recorder->Events(), events), qPrintable(f.recorder->Events().join(QLatin1String("\n"))));
        QCOMPARE(testsupport::ReadBytes(f.Target()), target);
        // Only the target may be in the folder after any row, so no temporary file is left behind
        // on success or failure.
        QCOMPARE(f.Files(), QStringList{"Tarifas.dat"});
        // Every event on one thread, the run's own.
        const QList<QThread*> threads = f.recorder->Threads();
        // No event may come on the test thread, and the set below must hold exactly one distinct
        // thread.
        QVERIFY(!threads.contains(QThread::currentThread()));
        QCOMPARE(QSet<QThread*>(threads.begin(), threads.end()).size(), 1);
        // What the item records, back on this thread.
        const TDownloadItem& recorded = f.downloader.Items()[0];
        // Succeeded is expected exactly when the target changed and is not empty. The empty-body
        // row therefore replaces the file but expects Succeeded false.
        QCOMPARE(recorded.Succeeded, target != OldFile && !target.isEmpty());
        // NoNewFile is expected exactly when an expected line contains NoNewFileFound.
        QCOMPARE(recorded.NoNewFile, events.join(QLatin1Char(' ')).contains(QLatin1String("NoNewFileFound")));
    }

    // What the headers of an answer decide before its body is read, on the
    // forms servers really send and on the broken ones.
    void answerJudgement_data()
    {
        // Each row builds a bare answer, with no network, and checks the verdict, whether a server
        // date was read, and the content length taken from the headers.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("lastModified"); // empty: no such header
        QTest::addColumn<QByteArray>("contentLength");
        QTest::addColumn<bool>("copyNewerOnly");
        QTest::addColumn<bool>("dateCheck");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QDateTime>("serverDate"); // invalid: none read
        QTest::addColumn<qint64>("length");

        const QDateTime nov6(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        // Converts the verdict enum to int so it fits an int column.
        const auto V = [](TDownloadVerdict v) { return int(v); };
        // The three HTTP date forms of one instant must all read as the same server date.
        QTest::addRow("RFC 1123 date, newer") << 200 << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << QByteArray("10")
                                              << true << false << V(TDownloadVerdict::Copy) << nov6 << qint64(10);
        QTest::addRow("RFC 850 date") << 200 << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << QByteArray() << true
                                      << false << V(TDownloadVerdict::Copy) << nov6 << qint64(0);
        // This row has newer-only off but dateCheck on, and it still expects a server date to be
        // read. The date is read when a date check wants it, not only for newer-only copying.
        QTest::addRow("asctime date") << 200 << QByteArray("Sun Nov  6 08:49:37 1994") << QByteArray() << false << true
                                      << V(TDownloadVerdict::Copy) << nov6 << qint64(0);
        // A two-digit year is placed in this century, per the row's expected date.
        QTest::addRow("RFC 850, two-digit year of this century")
            << 200 << QByteArray("Friday, 05-Jan-24 13:45:07 GMT") << QByteArray() << true << false
            << V(TDownloadVerdict::Copy) << QDateTime(QDate(2024, 1, 5), QTime(13, 45, 7), Qt::UTC) << qint64(0);
        // Text that fails to parse as a date gives NoFileDate and no server date when newer-only
        // copying needs one.
        QTest::addRow("date ending in a comma") << 200 << QByteArray("S,") << QByteArray() << true << false
                                                << V(TDownloadVerdict::NoFileDate) << QDateTime() << qint64(0);
        QTest::addRow("date that does not read") << 200 << QByteArray("yesterday") << QByteArray("10") << true << false
                                                 << V(TDownloadVerdict::NoFileDate) << QDateTime() << qint64(0);
        QTest::addRow("no date, none needed") << 200 << QByteArray() << QByteArray("10") << false << false
                                              << V(TDownloadVerdict::Copy) << QDateTime() << qint64(10);
        // Negative, unreadable and overflowing lengths all become 0 without changing the verdict.
        QTest::addRow("negative size is no size") << 200 << QByteArray() << QByteArray("-5") << false << false
                                                  << V(TDownloadVerdict::Copy) << QDateTime() << qint64(0);
        QTest::addRow("size that does not read") << 200 << QByteArray() << QByteArray("12abc") << false << false
                                                 << V(TDownloadVerdict::Copy) << QDateTime() << qint64(0);
        QTest::addRow("size past 64 bits") << 200 << QByteArray() << QByteArray("99999999999999999999") << false
                                           << false << V(TDownloadVerdict::Copy) << QDateTime() << qint64(0);
        // One byte over the limit gives TooLarge, and the length read is still reported.
        QTest::addRow("size above the limit") << 200 << QByteArray() << QByteArray("1048577") << false << false
                                              << V(TDownloadVerdict::TooLarge) << QDateTime() << qint64(1048577);
        // Spaces around the number are tolerated, and exactly the limit is accepted.
        QTest::addRow("largest size") << 200 << QByteArray() << QByteArray(" 1048576 ") << false << false
                                      << V(TDownloadVerdict::Copy) << QDateTime() << qint64(1048576);
        // A 401 on an item without credentials is a plain HTTP error at this stage.
        QTest::addRow("401 without authentication") << 401 << QByteArray() << QByteArray() << true << false
                                                    << V(TDownloadVerdict::HttpError) << QDateTime() << qint64(0);
    }

    void answerJudgement()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, lastModified);
        QFETCH(QByteArray, contentLength);
        QFETCH(bool, copyNewerOnly);
        QFETCH(bool, dateCheck);
        QFETCH(int, verdict);
        QFETCH(QDateTime, serverDate);
        QFETCH(qint64, length);
        // Filled by hand, so the judgement is tested apart from any download.
        TDownloadAnswer answer;
        answer.Status = status;
        // Header names in any case, as servers write them.
        if (!lastModified.isEmpty())
            answer.Headers.append({"last-modified", lastModified});
        if (!contentLength.isEmpty())
            answer.Headers.append({"CONTENT-LENGTH", contentLength});
        TDownloadItem item;
        item.CopyNewerOnly = copyNewerOnly;
        // An early fixed date, before every server date in the rows, so any readable date counts
        // as newer.
        item.FileDate = EncodeDate(1990, 1, 1);

        const TDownloadJudgement judgement = JudgeDownloadAnswer(answer, item, dateCheck);
        QCOMPARE(int(judgement.Verdict), verdict);
        QCOMPARE(judgement.HasServerDate, serverDate.isValid());
        // ServerDate is only meaningful when a date was read, so it is compared only then.
        if (serverDate.isValid())
            QCOMPARE(judgement.ServerDate, FromQDateTime(serverDate));
        QCOMPARE(judgement.ContentLength, length);
    }

    // Blocks of 4096 bytes as they fill, then the rest, then the end once more.
    void progressComesInBlocks()
    {
        // The progress triples are 4096 and 8192 for the full blocks, then 10000 after the
        // remaining 1808 bytes, and then 10000 once more at the end.
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer(Body(10000)));
        f.AddItem();
        QVERIFY(f.Run());
        using P = std::tuple<int, int, int>;
        QCOMPARE(f.recorder->progress,
                 (QList<P>{P{1, 4096, 10000}, P{1, 8192, 10000}, P{1, 10000, 10000}, P{1, 10000, 10000}}));
    }

    void requestHeaders_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("authorization"); // empty: no header
        // Without credentials no Authorization header is sent at all, which requestHeaders checks
        // apart from the header's value.
        QTest::addRow("no credentials") << ""
                                        << "" << QByteArray();
        QTest::addRow("user and password") << "pulsim"
                                           << "s3nha" << QByteArray("Basic cHVsc2ltOnMzbmhh");
        // An empty password still sends the header, so only the user name being empty decides to
        // leave it out.
        QTest::addRow("empty password still sends the header") << "usuario"
                                                               << "" << QByteArray("Basic dXN1YXJpbzo=");
        QTest::addRow("accented user name in UTF-8") << "joão"
                                                     << "x" << QByteArray("Basic am/Do286eA==");
    }

    // A plain GET from the server itself, never from a cache.
    void requestHeaders()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, authorization);
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("x"));
        TDownloadItem& item = f.AddItem();
        item.HTTPUserID = user;
        item.HTTPPassword = password;
        QVERIFY(f.Run());
        // The server keeps every request it received. One request means no retry and no second
        // fetch.
        const QList<LocalHttpServer::Request> requests = f.server.Requests();
        QCOMPARE(requests.size(), 1);
        const LocalHttpServer::Request& request = requests[0];
        QCOMPARE(request.Method, QByteArray("GET"));
        QCOMPARE(request.Path, QByteArray("/pulsimtax.zip"));
        // value() gives an empty array for a missing header, so the next check tests presence
        // separately.
        QCOMPARE(request.Headers.value("authorization"), authorization);
        QCOMPARE(request.Headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(request.Headers.value("cache-control"), QByteArray("no-cache"));
        QCOMPARE(request.Headers.value("pragma"), QByteArray("no-cache"));
        QCOMPARE(request.Headers.value("user-agent"), QByteArray("Downloader"));
        QCOMPARE(request.Headers.value("accept-encoding"), QByteArray("identity"));
        // BasicAuthorization also gives a value for an empty user and password. Leaving the header
        // out is decided elsewhere, not by this function.
        QCOMPARE(BasicAuthorization(user, password),
                 authorization.isEmpty() ? QByteArray("Basic Og==") : authorization);
    }

    // Execute returns before the run has started its work.
    void executeReturnsAtOnce()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("x"));
        f.AddItem();
        QSemaphore started, mayGo;
        // Replaces the recorder's handler, so no FileStart line is recorded. The handler stops the
        // download thread at the start of the file until mayGo is released.
        f.downloader.OnFileStart = [&](QObject*, int) {
            started.release();
            mayGo.acquire();
        };
        f.downloader.Execute();
        // Right after Execute the run counts as running, yet no connection has been made. Execute
        // does no network work on the caller's thread.
        QVERIFY(f.downloader.Running());
        QCOMPARE(f.server.Connections(), 0);
        // mayGo is released before waiting on started. The semaphore keeps the count, so the
        // handler passes whenever it gets there.
        mayGo.release();
        QVERIFY(started.tryAcquire(1, 10000));
        QVERIFY(QTest::qWaitFor([&] { return f.recorder->done.load(); }, 20000));
        // CopyDone comes before the thread ends, so Running is polled until it turns false.
        QTRY_VERIFY(!f.downloader.Running());
        QCOMPARE(testsupport::ReadBytes(f.Target()), QByteArray("x"));
    }

    // Several items: inactive ones are skipped silently, fileidx counts the
    // active items started, and each item ends on its own.
    void severalItems()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/a/tarifas1.dat"), Answer("um"));
        f.server.SetReply(QStringLiteral("/b/tarifas2.dat"), Answer("dois"));
        // Item 0 is inactive and raises no event at all.
        f.AddItem(QStringLiteral("/a/tarifas0.dat")).Active = false;
        TDownloadItem& first = f.AddItem(QStringLiteral("/a/tarifas1.dat"));
        // With the file name cleared, the file is named after the last segment of the URL. There
        // is no CopyOverWrite line because that file did not exist.
        first.TargetFilename.clear(); // the last segment of the URL
        TDownloadItem& missing = f.AddItem(QStringLiteral("/a/nada.dat"));
        missing.TargetFilename = QStringLiteral("nada.dat");
        TDownloadItem& same = f.AddItem(QStringLiteral("/b/tarifas2.dat"));
        same.TargetFilename = QStringLiteral("tarifas2.dat");
        same.FileDate = FromQDateTime(Modified);
        QVERIFY(f.Run());
        // FileStart carries the item's position in the list, 1 to 3 here. The first number of
        // CopyProgress counts the active items started, so it reads 1 for the first one.
        QCOMPARE(f.recorder->Events(),
                 (QStringList{"FileStart 1", "CopyProgress 1 2/2", "FileDone 1", "FileStart 2", "Error 404",
                              "ErrorInfo 404 Returned http error code 404", "FileDone 2", "FileStart 3",
                              "NoNewFileFound tarifas2.dat 01/03/2024 12:00:00 01/03/2024 12:00:00", "FileDone 3",
                              "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.dir.filePath(QStringLiteral("tarifas1.dat"))), QByteArray("um"));
        // No file is created for the 404 item, and no temporary file remains.
        QCOMPARE(f.Files(), (QStringList{"Tarifas.dat", "tarifas1.dat"}));
        const TDownloadItems& items = f.downloader.Items();
        QVERIFY(!items[0].Succeeded);
        QVERIFY(items[1].Succeeded);
        // A successful item records the server's date. The 404 item keeps its own FileDate as
        // ServerFileDate.
        QCOMPARE(items[1].ServerFileDate, FromQDateTime(Modified));
        QVERIFY(!items[2].Succeeded);
        QCOMPARE(items[2].ServerFileDate, items[2].FileDate);
        QVERIFY(items[3].NoNewFile);
        QVERIFY(!items[3].Succeeded);
    }

    // Results go back only into the list the run started with.
    void resultsSkipAListChangedMeanwhile()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("x"));
        f.AddItem();
        // The list is cleared and refilled on the test thread while the run is under way.
        f.downloader.Execute();
        f.downloader.Items().Clear();
        TDownloadItem& other = f.AddItem(QStringLiteral("/outro.dat"));
        QVERIFY(QTest::qWaitFor([&] { return f.recorder->done.load(); }, 20000));
        QTRY_VERIFY(!f.downloader.Running());
        // The new item is never marked, yet the run still wrote the item it started with. The run
        // works from the list as it was at Execute.
        QVERIFY(!other.Succeeded);
        QCOMPARE(testsupport::ReadBytes(f.Target()), QByteArray("x"));
    }

    void missingFoldersAreCreated()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        // The three missing folders are created. There is no CopyOverWrite line because the target
        // is new there.
        f.AddItem().TargetDir = f.dir.filePath(QStringLiteral("a/b/c/"));
        QVERIFY(f.Run());
        QCOMPARE(f.recorder->Events(), (QStringList{"FileStart 0", "CopyProgress 1 4/4", "FileDone 0", "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.dir.filePath(QStringLiteral("a/b/c/Tarifas.dat"))), QByteArray("novo"));
    }

    // A target that cannot be created, even as root: a file stands where its
    // folder should be.
    void targetThatCannotBeCreated()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        // The folder would have to sit under the existing Tarifas.dat file, so creating the file
        // fails with error 3 before any body. The old file is untouched.
        f.AddItem().TargetDir = f.dir.filePath(QStringLiteral("Tarifas.dat/sub"));
        QVERIFY(f.Run());
        QCOMPARE(f.recorder->Events(), (QStringList{"FileStart 0", "Error 3",
                                                    "ErrorInfo 3 Cannot create file <dir>/Tarifas.dat/sub/Tarifas.dat",
                                                    "FileDone 0", "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
    }

    void overwriteRefused()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        f.AddItem();
        // Refusing the overwrite ends the item with no progress and no error, and leaves no
        // temporary file.
        f.recorder->allowOverwrite = false;
        QVERIFY(f.Run());
        QCOMPARE(f.recorder->Events(),
                 (QStringList{"FileStart 0", "CopyOverWrite <dir>/Tarifas.dat", "FileDone 0", "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
        QCOMPARE(f.Files(), QStringList{"Tarifas.dat"});
    }

    // A date-check handler sees the server's date and the file comes whatever
    // it does.
    void fileDateCheckHandler()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        TDownloadItem& item = f.AddItem();
        // Later than the server's date, so newer-only copying alone would skip the file.
        item.FileDate = FromQDateTime(Modified) + 1;
        TDateTime seen = 0;
        int index = -1;
        bool allowed = false;
        // allow arrives by value, so the handler only observes it. The file is copied whatever the
        // handler does.
        f.downloader.OnFileDateCheck = [&](QObject*, int idx, TDateTime date, bool allow) {
            index = idx;
            allowed = allow;
            seen = date;
        };
        QVERIFY(f.Run());
        QCOMPARE(index, 0);
        QVERIFY(allowed);
        QCOMPARE(seen, FromQDateTime(Modified));
        QCOMPARE(testsupport::ReadBytes(f.Target()), QByteArray("novo"));
    }

    void refusedConnection()
    {
        Fixture f;
        QVERIFY(f.ready);
        // Listens to get a free loopback port and then closes, so nothing listens there when the
        // downloader connects.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        TDownloadItem& item = f.AddItem();
        item.URL = QStringLiteral("http://127.0.0.1:%1/pulsimtax.zip").arg(port);
        QVERIFY(f.Run());
        // A refused connection is reported as URLNotFound. The address is on another port than the
        // fixture's server, so it is not replaced by "<server>".
        QCOMPARE(f.recorder->Events(),
                 (QStringList{"FileStart 0", QStringLiteral("URLNotFound ") + item.URL, "FileDone 0", "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
    }

    void itemsTheDownloaderCannotCopy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("events");
        // An FTP item is refused with error 7 before any connection. Addresses that are not http
        // are reported as URLNotFound.
        QTest::addRow("FTP") << "ftp://127.0.0.1/pulsimtax.zip" << int(TDownloadProtocol::dpFtp)
                             << QStringList{"FileStart 0", "Error 7",
                                            "ErrorInfo 7 Protocol not supported: ftp://127.0.0.1/pulsimtax.zip",
                                            "FileDone 0", "CopyDone"};
        QTest::addRow("not a web address")
            << "pulsimtax.zip" << int(TDownloadProtocol::dpHttp)
            << QStringList{"FileStart 0", "URLNotFound pulsimtax.zip", "FileDone 0", "CopyDone"};
        QTest::addRow("another scheme") << "file:///etc/hostname" << int(TDownloadProtocol::dpHttp)
                                        << QStringList{"FileStart 0", "URLNotFound file:///etc/hostname", "FileDone 0",
                                                       "CopyDone"};
    }

    void itemsTheDownloaderCannotCopy()
    {
        QFETCH(QString, url);
        QFETCH(int, protocol);
        QFETCH(QStringList, events);
        Fixture f;
        QVERIFY(f.ready);
        TDownloadItem& item = f.AddItem();
        item.URL = url;
        item.Protocol = TDownloadProtocol(protocol);
        QVERIFY(f.Run());
        QCOMPARE(f.recorder->Events(), events);
        // No row may reach the local server.
        QCOMPARE(f.server.Connections(), 0);
    }

    // Cancelling: the partial file is thrown away, no OnFileDone, the run ends.
    void cancel()
    {
        Fixture f;
        QVERIFY(f.ready);
        // The silent reply keeps the first request open, so the cancel lands while it waits.
        Reply silent = Answer("x");
        silent.Behaviour = Reply::Mode::Silent;
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), silent);
        f.AddItem();
        f.AddItem(QStringLiteral("/segundo.dat"));
        f.downloader.Execute();
        // Cancels only once the request has reached the server.
        QTRY_COMPARE(f.server.Connections(), 1);
        f.downloader.Cancel();
        QVERIFY(QTest::qWaitFor([&] { return f.recorder->done.load(); }, 20000));
        QTRY_VERIFY(!f.downloader.Running());
        // After CopyCancel there is no FileDone, and the second item never starts. The second
        // check below confirms there was no second connection.
        QCOMPARE(f.recorder->Events(), (QStringList{"FileStart 0", "CopyCancel", "CopyDone"}));
        QCOMPARE(f.server.Connections(), 1);
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
    }

    void cancelMidBody()
    {
        Fixture f;
        QVERIFY(f.ready);
        Reply stall = Answer(Body(10000));
        stall.Behaviour = Reply::Mode::Stall;
        // 5000 bytes and then nothing, so the body is half read when the cancel comes.
        stall.SendBytes = 5000;
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), stall);
        f.AddItem();
        f.downloader.Execute();
        // The owner cancels, on its own thread, once the body has begun.
        QTRY_VERIFY(f.recorder->Events().contains(QStringLiteral("CopyProgress 1 4096/10000")));
        f.downloader.Cancel();
        QVERIFY(QTest::qWaitFor([&] { return f.recorder->done.load(); }, 20000));
        QTRY_VERIFY(!f.downloader.Running());
        QCOMPARE(f.recorder->Events(), (QStringList{"FileStart 0", "CopyOverWrite <dir>/Tarifas.dat",
                                                    "CopyProgress 1 4096/10000", "CopyCancel", "CopyDone"}));
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
        // The partly read body leaves no file behind.
        QCOMPARE(f.Files(), QStringList{"Tarifas.dat"});
    }

    // Destroying the downloader mid-run stops it at once and raises nothing more.
    void destroyedDuringARun()
    {
        Fixture f;
        QVERIFY(f.ready);
        Reply silent = Answer("x");
        silent.Behaviour = Reply::Mode::Silent;
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), silent);
        // A separate downloader, so it can be destroyed while the fixture's server and folder
        // stay.
        auto downloader = std::make_unique<TDownloader>();
        Recorder recorder(*downloader, f.server.Url(QString()).toString(), f.dir.path());
        TDownloadItem& item = downloader->Items().Add();
        item.URL = f.server.Url(QStringLiteral("/pulsimtax.zip")).toString();
        item.TargetDir = f.dir.path();
        downloader->Execute();
        // Destroys it while its request waits on the silent server.
        QTRY_COMPARE(f.server.Connections(), 1);
        downloader.reset();
        // No CopyDone was raised by the time destruction ended.
        QVERIFY(!recorder.done);
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
    }

    // A handler waiting for the main thread to carry out a step for it does
    // not hold up the downloader's destruction there.
    void destroyedWhileAHandlerWaitsForTheMainThread()
    {
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        auto downloader = std::make_unique<TDownloader>();
        TDownloadItem& item = downloader->Items().Add();
        item.URL = f.server.Url(QStringLiteral("/pulsimtax.zip")).toString();
        item.TargetDir = f.dir.path();
        item.TargetFilename = QStringLiteral("Tarifas.dat");
        QSemaphore waiting;
        // The step carries nothing: Qt's hand-over of a blocking call is
        // outside ThreadSanitizer's view.
        static std::atomic<bool> stepRan;
        // Reset because a static keeps its value from any earlier run.
        stepRan = false;
        // Releases waiting and then blocks the download thread until the main thread runs the
        // step. allow is false, so the old file stays.
        downloader->OnCopyOverWrite = [&](QObject*, const QString&, bool& allow) {
            waiting.release();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { stepRan = true; }, Qt::BlockingQueuedConnection);
            allow = false;
        };
        downloader->Execute();
        // The main thread does not process events while it waits here, so the blocking step is
        // still pending when the reset below starts.
        QVERIFY(waiting.tryAcquire(1, 20000));
        // Destroys the downloader on the main thread while its download thread waits for that same
        // thread.
        downloader.reset();
        // The step had run by the time the reset returned, so destruction let the blocked handler
        // finish rather than waiting on it forever.
        QVERIFY(stepRan);
        QCOMPARE(testsupport::ReadBytes(f.Target()), OldFile);
    }

    void login_data()
    {
        QTest::addColumn<int>("authenticate");
        QTest::addColumn<QString>("user");
        // When true, a LoginPrompt is bound that fills in the credentials the server accepts.
        QTest::addColumn<bool>("prompt"); // bound, answering "pulsim"/"s3nha"
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QByteArray>("target");
        const QByteArray body = "protegido";
        // The prompt's caption names the host of the address.
        const QString caption = QStringLiteral("Connect to 127.0.0.1");
        // Always authenticating with nobody to ask gets no credentials, and the old file stays.
        QTest::addRow("always, nobody to ask")
            << int(TDownloadAuthentication::daAlways) << "" << false << QStringList() << OldFile;
        // Always authenticating asks before the first request, even with an empty user.
        QTest::addRow("always, asked first")
            << int(TDownloadAuthentication::daAlways) << "" << true << QStringList{caption} << body;
        // Auto tries the item's own user first, and only a 401 leads to the prompt and a retry.
        QTest::addRow("auto, asked on 401")
            << int(TDownloadAuthentication::daAuto) << "outro" << true << QStringList{caption} << body;
        // Never authenticating makes the 401 an error, and the bound prompt is never called.
        QTest::addRow("never, 401 is an error")
            << int(TDownloadAuthentication::daNever) << "outro" << true << QStringList() << OldFile;
    }

    void login()
    {
        QFETCH(int, authenticate);
        QFETCH(QString, user);
        QFETCH(bool, prompt);
        QFETCH(QStringList, prompts);
        QFETCH(QByteArray, target);
        Fixture f;
        QVERIFY(f.ready);
        Reply guarded = Answer("protegido");
        // Only this exact Authorization value is accepted by the server.
        guarded.RequiredAuthorization = "Basic cHVsc2ltOnMzbmhh";
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), guarded);
        TDownloadItem& item = f.AddItem();
        item.Authenticate = TDownloadAuthentication(authenticate);
        item.HTTPUserID = user;
        QStringList asked;
        if (prompt) {
            f.downloader.LoginPrompt = [&](QObject*, const QString& caption, QString& name, QString& password) {
                asked << caption;
                name = QStringLiteral("pulsim");
                password = QStringLiteral("s3nha");
                return true;
            };
        }
        QVERIFY(f.Run());
        QCOMPARE(asked, prompts);
        QCOMPARE(testsupport::ReadBytes(f.Target()), target);
        // In the row where the file stays although a prompt was bound, the 401 must surface as
        // Error 401.
        if (target == OldFile && prompt)
            QVERIFY(f.recorder->Events().contains(QStringLiteral("Error 401")));
    }

    // An error thrown by a handler reaches the error box; the run goes on.
    void handlerErrorIsShown()
    {
        // Created before the fixture, so it catches the error box raised during the run.
        DialogRecorder dialogs;
        Fixture f;
        QVERIFY(f.ready);
        f.server.SetReply(QStringLiteral("/pulsimtax.zip"), Answer("novo"));
        f.AddItem();
        // Throws from the handler on the download thread.
        f.downloader.OnFileStart = [](QObject*, int) { throw Exception(QStringLiteral("Falha no manipulador")); };
        QVERIFY(f.Run());
        // The box is shown later than the throw, hence the polling. The message gains a full stop.
        QTRY_COMPARE(dialogs.Errors(), QStringList{"Falha no manipulador."});
        // The throw did not stop the download.
        QCOMPARE(testsupport::ReadBytes(f.Target()), QByteArray("novo"));
    }

    void proxyChoice_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        // The user checked is "pu", the configured one, unless the environment's proxy address
        // carries its own.
        QTest::addColumn<QString>("expected");        // "host:port user", or "direct"
        const QString url = QStringLiteral("http://tarifas.example/pulsim/pulsimtax.zip");
        QTest::addRow("nothing configured") << url << "" << QStringList() << "direct";
        QTest::addRow("named, port given") << url << "proxy.lan:3128" << QStringList() << "proxy.lan:3128 pu";
        // The scheme is dropped and the port defaults to 80.
        QTest::addRow("named, with scheme, no port") << url << "http://proxy.lan" << QStringList() << "proxy.lan:80 pu";
        // A named proxy takes precedence over no_proxy.
        QTest::addRow("named wins over no_proxy")
            << url << "proxy.lan:3128" << QStringList{"no_proxy=*"} << "proxy.lan:3128 pu";
        QTest::addRow("http_proxy") << url << "" << QStringList{"http_proxy=http://env.lan:8080"} << "env.lan:8080 pu";
        QTest::addRow("HTTP_PROXY") << url << "" << QStringList{"HTTP_PROXY=env.lan:8081"} << "env.lan:8081 pu";
        QTest::addRow("its own credentials")
            << url << "" << QStringList{"http_proxy=http://ana:x@env.lan:8080"} << "env.lan:8080 ana";
        // https_proxy applies only to https addresses, and an https address uses it over
        // http_proxy.
        QTest::addRow("https_proxy is for https") << url << "" << QStringList{"https_proxy=env.lan:8443"} << "direct";
        QTest::addRow("https address") << "https://tarifas.example/pulsimtax.zip"
                                       << "" << QStringList{"http_proxy=env.lan:8080", "https_proxy=env.lan:8443"}
                                       << "env.lan:8443 pu";
        QTest::addRow("all_proxy") << url << "" << QStringList{"all_proxy=env.lan:1080"} << "env.lan:1080 pu";
        QTest::addRow("no_proxy host") << url << ""
                                       << QStringList{"http_proxy=env.lan:8080", "no_proxy=localhost,tarifas.example"}
                                       << "direct";
        // A leading dot matches the domain, and the upper-case name is read too.
        QTest::addRow("no_proxy domain") << url << "" << QStringList{"http_proxy=env.lan:8080", "NO_PROXY=.example"}
                                         << "direct";
        // "ample" does not match, so no_proxy entries match whole name parts, not any suffix.
        QTest::addRow("no_proxy other domain")
            << url << "" << QStringList{"http_proxy=env.lan:8080", "no_proxy=ample"} << "env.lan:8080 pu";
        QTest::addRow("no_proxy star") << url << "" << QStringList{"http_proxy=env.lan:8080", "no_proxy=*"} << "direct";
        // Loopback and localhost go direct even with a named proxy or an environment proxy.
        QTest::addRow("loopback is never proxied")
            << "http://127.0.0.1:8080/pulsimtax.zip"
            << "proxy.lan:3128" << QStringList{"http_proxy=env.lan:8080"} << "direct";
        QTest::addRow("localhost is never proxied") << "http://localhost/pulsimtax.zip"
                                                    << "" << QStringList{"http_proxy=env.lan:8080"} << "direct";
    }

    void proxyChoice()
    {
        QFETCH(QString, url);
        QFETCH(QString, named);
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        const char* const names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                     "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
        // Clears every proxy variable first so the machine's own settings cannot decide the row.
        for (const char* name : names)
            qunsetenv(name);
        // Splits each setting at its first "=". section(..., 1) keeps the rest, including any
        // further "=".
        for (const QString& setting : environment)
            qputenv(setting.section(QLatin1Char('='), 0, 0).toLatin1().constData(),
                    setting.section(QLatin1Char('='), 1).toUtf8());
        const QNetworkProxy proxy = DownloadProxy(QUrl(url), named, QStringLiteral("pu"), QStringLiteral("pp"));
        // Cleared again, so later tests do not see this row's settings.
        for (const char* name : names)
            qunsetenv(name);
        const QString actual =
            proxy.type() == QNetworkProxy::NoProxy
                ? QStringLiteral("direct")
                : QStringLiteral("%1:%2 %3").arg(proxy.hostName()).arg(proxy.port()).arg(proxy.user());
        QCOMPARE(actual, expected);
        // Any proxy chosen must be an HTTP proxy.
        if (proxy.type() != QNetworkProxy::NoProxy)
            QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
    }

    // Through a proxy the request names the whole address and goes to the
    // proxy; the server's name is never looked up here.
    void downloadThroughAProxy()
    {
        Fixture f;
        QVERIFY(f.ready);
        // Keyed by the full address, because a request through a proxy names the whole address as
        // its path.
        f.server.SetReply(QStringLiteral("http://tarifas.example/pulsim/pulsimtax.zip"), Answer("via proxy"));
        TDownloadItem& item = f.AddItem();
        item.URL = QStringLiteral("http://tarifas.example/pulsim/pulsimtax.zip");
        // The local server itself acts as the proxy.
        f.downloader.SetProxy(QStringLiteral("127.0.0.1:%1").arg(f.server.Port()));
        QVERIFY(f.Run());
        QCOMPARE(testsupport::ReadBytes(f.Target()), QByteArray("via proxy"));
        const QList<LocalHttpServer::Request> requests = f.server.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].Path, QByteArray("http://tarifas.example/pulsim/pulsimtax.zip"));
    }

    void programValues()
    {
        // The program's own dialog values, compared with a default-built dialog below.
        const TDownloadDialog dialog = TDownloadDialog::ProgramValues();
        QVERIFY(dialog.AlwaysOnTop);
        QVERIFY(!dialog.ShowDialog);
        QVERIFY(!dialog.ShowFileName);
        QVERIFY(!dialog.ShowServer);
        QCOMPARE(dialog.DlgCaption, QStringLiteral("Baixando ..."));
        QCOMPARE(dialog.DlgRateLabel, QStringLiteral("Taxa de transferência:"));
        QCOMPARE(dialog.DlgCancel, QStringLiteral("Cancel"));
        const TDownloadDialog defaults;
        QVERIFY(defaults.ShowDialog);
        QCOMPARE(defaults.DlgCaption, QStringLiteral("Downloading"));
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
