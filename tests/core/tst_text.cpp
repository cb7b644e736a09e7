// The Windows-1252 code page both ways, and trimming of blanks and control
// characters.

#include "core/Text.h"

#include <QTest>

class TestText final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("plain") << QByteArray("Rio de Janeiro") << QStringLiteral("Rio de Janeiro");
        QTest::addRow("accents") << QByteArray("Paran\xE1 Cear\xE1 S\xE3o \xC7")
                                 << QStringLiteral("Paraná Ceará São Ç");
        QTest::addRow("the range that differs from Latin-1")
            << QByteArray("\x80\x96\x9C\x9F") << QStringLiteral("€–œŸ");
        // The five byte values this code page leaves unassigned map to control characters of the
        // same value, so they also survive the round trip checked below.
        QTest::addRow("undefined bytes are C1 controls")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::addRow("control characters") << QByteArray("\t\r\x1A", 3) << QStringLiteral("\t\r\x1A");
    }

    void codePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Every row is checked in both directions, so each listed byte and character must map one
        // to one.
        QCOMPARE(FromCp1252(bytes), text);
        QCOMPARE(ToCp1252(text), bytes);
    }

    void everyByteComesBack()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // All 256 byte values, decoded and encoded again, must come back unchanged, so no byte may
        // map to a character that encodes to something else.
        QCOMPARE(ToCp1252(FromCp1252(all)), all);
    }

    void charactersOutsideTheCodePageBecomeQuestionMarks()
    {
        // Each character that has no byte in the code page becomes one question mark.
        QCOMPARE(ToCp1252(QStringLiteral("Ω→中")), QByteArray("???"));
        // A character beyond the 16-bit range is held as two UTF-16 units, and the two expected
        // question marks show that each unit is replaced on its own.
        QCOMPARE(ToCp1252(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("??"));
    }

    void trimBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("blanks") << "  Telemar  "
                                << "Telemar";
        QTest::addRow("tabs and line ends") << "\t\r\nTelemar\r"
                                            << "Telemar";
        QTest::addRow("inner blanks kept") << " São  Paulo "
                                           << "São  Paulo";
        // A string of nothing but blanks trims to an empty string.
        QTest::addRow("only blanks") << " \t "
                                     << "";
        // Only ASCII blanks and control characters are trimmed, so the no-break space stays at
        // both ends.
        QTest::addRow("no-break space is kept")
            << QString::fromUtf16(u"\u00A0x\u00A0") << QString::fromUtf16(u"\u00A0x\u00A0");
    }

    void trimBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimBlanks(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
