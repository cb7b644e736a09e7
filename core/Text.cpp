/*
 * Converts between single bytes of the Windows-1252 code page and UTF-16 characters, and trims
 * blanks from fields. Bytes 0x80 to 0x9F go through the table; every other byte is the character
 * of the same value. The reverse passes characters below 0x80 and from 0xA0 to 0xFF straight
 * through and searches the table for the rest. The string forms apply the one-character functions
 * one to one, so the output is as long as the input.
 */
#include "core/Text.h"

#include <array>

namespace {

// Bytes 0x80..0x9F, the only ones where the code page differs from Latin-1.
constexpr std::array<char16_t, 32> Cp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar FromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(Cp1252High[byte - 0x80]);
    return QChar(byte);
}

unsigned char ToCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    // A linear search over the 32 entries: the index of the match plus 0x80 is the byte. A
    // character found nowhere falls through to '?'.
    for (size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

QString FromCp1252(const QByteArray& bytes)
{
    QString text;
    // Each byte gives exactly one character, so this reserves the final length.
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += FromCp1252(static_cast<unsigned char>(byte));
    return text;
}

QByteArray ToCp1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes += static_cast<char>(ToCp1252(c));
    return bytes;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    // This loop stops at `begin`, so an all-blank text yields an empty string.
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}
