// The program's pictures come from the SVG files compiled into it: each one
// loads, at the size its callers ask for, and shows a drawing.

#include "app/Artwork.h"
#include "ui/PrincipalArt.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// How many pixels of the picture are not fully transparent.
int Inked(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

QByteArray Bytes(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
}

using Draw = std::function<QPixmap()>;

} // namespace

Q_DECLARE_METATYPE(Draw)

class TestArtwork final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesLoad_data()
    {
        using PrincipalArt::TToolImage;
        QTest::addColumn<Draw>("draw");
        QTest::addColumn<QSize>("size");
        // A picture that covers nearly all of its square, and one that is a
        // thin drawing on a transparent ground, are both told from a blank.
        QTest::addColumn<int>("minimumInkPercent");

        QTest::newRow("program picture 64") << Draw([] { return Artwork::ProgramPicture(64); }) << QSize(64, 64) << 80;
        QTest::newRow("program picture 16") << Draw([] { return Artwork::ProgramPicture(16); }) << QSize(16, 16) << 80;
        QTest::newRow("splash") << Draw([] { return Artwork::SplashPicture(); }) << QSize(360, 230) << 100;
        QTest::newRow("tariff update") << Draw([] { return Artwork::TariffUpdatePicture(32); }) << QSize(32, 32) << 15;
        QTest::newRow("information") << Draw([] { return Artwork::InformationPicture(16); }) << QSize(16, 16) << 50;
        QTest::newRow("close") << Draw([] { return Artwork::ClosePicture(false); }) << QSize(14, 14) << 10;
        QTest::newRow("close highlighted") << Draw([] { return Artwork::ClosePicture(true); }) << QSize(14, 14) << 90;
        const std::pair<const char*, TToolImage> tools[] = {
            {"print preview", TToolImage::PrintPreview},
            {"delete access", TToolImage::DeleteAccess},
            {"phone tariff", TToolImage::PhoneTariff},
            {"options", TToolImage::Options},
            {"date time", TToolImage::DateTime},
            {"security", TToolImage::Security},
            {"users", TToolImage::Users},
        };
        for (const auto& [name, image] : tools) {
            QTest::addRow("tool %s 32", name)
                << Draw([image] { return PrincipalArt::ToolImage(image); }) << QSize(32, 32) << 20;
            QTest::addRow("tool %s 24", name)
                << Draw([image] { return PrincipalArt::ToolImage(image, 24); }) << QSize(24, 24) << 20;
        }
        QTest::newRow("filter") << Draw([] { return PrincipalArt::FilterPicture(); }) << QSize(24, 24) << 20;
        QTest::newRow("cancel") << Draw([] { return PrincipalArt::CancelPicture(); }) << QSize(24, 24) << 50;
        QTest::newRow("confirm") << Draw([] { return PrincipalArt::ConfirmPicture(); }) << QSize(24, 24) << 50;
    }

    void picturesLoad()
    {
        QFETCH(Draw, draw);
        QFETCH(QSize, size);
        QFETCH(int, minimumInkPercent);
        const QPixmap picture = draw();
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), size);
        QVERIFY2(
            Inked(picture) * 100 >= minimumInkPercent * size.width() * size.height(),
            qPrintable(QStringLiteral("%1 of %2 pixels drawn").arg(Inked(picture)).arg(size.width() * size.height())));
    }

    void toolPicturesDiffer()
    {
        using PrincipalArt::TToolImage;
        QSet<QByteArray> seen;
        for (const TToolImage image :
             {TToolImage::PrintPreview, TToolImage::DeleteAccess, TToolImage::PhoneTariff, TToolImage::Options,
              TToolImage::DateTime, TToolImage::Security, TToolImage::Users})
            seen << Bytes(PrincipalArt::ToolImage(image));
        seen << Bytes(PrincipalArt::FilterPicture()) << Bytes(PrincipalArt::CancelPicture())
             << Bytes(PrincipalArt::ConfirmPicture());
        QCOMPARE(seen.size(), 10);
    }

    void trayAndMenuImages()
    {
        const QVector<QIcon> frames = Artwork::TrayFrames();
        QCOMPARE(frames.size(), 10);
        for (int i = 0; i < frames.size(); ++i) {
            const QPixmap frame = frames.at(i).pixmap(16, 16);
            QCOMPARE(frame.size(), QSize(16, 16));
            QVERIFY(Inked(frame) > 200);
            // The list and the single frame are the same picture.
            QCOMPARE(Bytes(frame), Bytes(Artwork::TrayFrame(i)));
        }
        // The idle frame is the program's own icon; the frames wrap around.
        QCOMPARE(Bytes(Artwork::TrayFrame(0, 32)), Bytes(Artwork::ProgramPicture(32)));
        QCOMPARE(Bytes(Artwork::TrayFrame(13)), Bytes(Artwork::TrayFrame(3)));
        QCOMPARE(Bytes(Artwork::TrayFrame(-1)), Bytes(Artwork::TrayFrame(9)));

        const QVector<QIcon> menu = Artwork::MenuImages();
        QCOMPARE(menu.size(), 6);
        QSet<QByteArray> images;
        for (const QIcon& image : menu) {
            const QPixmap pixmap = image.pixmap(16, 16);
            QCOMPARE(pixmap.size(), QSize(16, 16));
            QVERIFY(Inked(pixmap) > 20);
            images << Bytes(pixmap);
        }
        QCOMPARE(images.size(), 6);
    }

    void programIconInEverySize()
    {
        const QIcon icon = Artwork::ProgramIcon();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
    }

    // The PNGs installed into the icon theme are renders of the drawing the
    // program carries, each in its own size: a change to one without the
    // other shows here. Two renderers smooth edges a little differently, so
    // the pictures are compared by their average difference.
    void installedIconsMatchTheDrawing_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void installedIconsMatchTheDrawing()
    {
        QFETCH(int, size);
        const QString file = QStringLiteral(PULSIM_ICONS "/hicolor/%1x%1/apps/pulsim.png").arg(size);
        const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!installed.isNull(), qPrintable(file));
        QCOMPARE(installed.size(), QSize(size, size));
        const QImage drawn = Artwork::ProgramPicture(size).toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = installed.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) +
                              qAbs(qAlpha(a) - qAlpha(b));
            }
        }
        const double perChannel = double(difference) / (4.0 * size * size);
        // At the smallest sizes nearly every pixel is an edge.
        const double allowed = size <= 24 ? 5.0 : 2.5;
        QVERIFY2(perChannel < allowed, qPrintable(QStringLiteral("average difference %1").arg(perChannel)));
    }

    void unknownPictureIsNull()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no picture")));
        QVERIFY(Artwork::Picture(QStringLiteral("images/no-such-picture"), 16).isNull());
    }
};

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
