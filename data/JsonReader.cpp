// The parts of the JSON reader that are off the hot path of a load.

#include "data/JsonReader.h"

namespace TableFile {

// Each object member and array element recurses with depth plus one, so a value nested below more
// than 256 containers is refused before any further recursion, which keeps the stack bounded.
void JsonReader::Skip(int depth)
{
    if (depth > 256)
        Corrupt();
    switch (Peek()) {
    case '{': Object([&](const QString&) { Skip(depth + 1); }); break;
    case '[': Array([&] { Skip(depth + 1); }); break;
    case '"': String(); break;
    case 't':
    case 'f': Bool(); break;
    case 'n': Null(); break;
    // Anything else goes to Number, which refuses input that does not start with a minus sign or a
    // digit.
    default: Number();
    }
}

QString JsonReader::SlowString(const char* start)
{
    QString result;
    // The bytes from start to m_p passed the fast path's checks as plain ASCII, so each one is
    // copied as a single character.
    result.reserve(m_p - start + 16);
    for (const char* q = start; q < m_p; ++q)
        result.append(QChar(char16_t(static_cast<unsigned char>(*q))));
    for (;;) {
        if (m_p >= m_end)
            Corrupt();
        const unsigned char c = static_cast<unsigned char>(*m_p++);
        if (c == '"')
            return result;
        // A raw control character inside a string is refused; it must be escaped.
        if (c < 0x20)
            Corrupt();
        if (c == '\\') {
            if (m_p >= m_end)
                Corrupt();
            switch (*m_p++) {
            case '"': result.append(QLatin1Char('"')); break;
            case '\\': result.append(QLatin1Char('\\')); break;
            case '/': result.append(QLatin1Char('/')); break;
            case 'b': result.append(QChar(u'\b')); break;
            case 'f': result.append(QChar(u'\f')); break;
            case 'n': result.append(QChar(u'\n')); break;
            case 'r': result.append(QChar(u'\r')); break;
            case 't': result.append(QChar(u'\t')); break;
            case 'u': {
                if (m_end - m_p < 4)
                    Corrupt();
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = char16_t(unit * 16 + HexDigit(m_p[i]));
                m_p += 4;
                result.append(QChar(unit));
                break;
            }
            default: Corrupt();
            }
            continue;
        }
        if (c < 0x80) {
            result.append(QChar(char16_t(c)));
            continue;
        }
        char32_t u = 0;
        // C0 and C1 are excluded because they could only start overlong forms. For example, C3 A9
        // gives (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) {
            u = char32_t(c & 0x1F) << 6 | Continuation();
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be at least A0, which refuses overlong forms. After ED
            // it may be at most 9F, which keeps out U+D800 to U+DFFF.
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : 0xBF; // no encoded surrogates
            u = char32_t(c & 0x0F) << 12;
            u |= char32_t(Continuation(low, high)) << 6;
            u |= Continuation();
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 the second byte must be at least 90, which refuses overlong forms. After F4
            // it may be at most 8F, which caps code points at U+10FFFF.
            const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
            u = char32_t(c & 0x07) << 18;
            u |= char32_t(Continuation(low, high)) << 12;
            u |= char32_t(Continuation()) << 6;
            u |= Continuation();
        } else {
            Corrupt();
        }
        // Code points above the BMP become a surrogate pair. For example, U+1F600 gives D83D DE00.
        if (u >= 0x10000) {
            result.append(QChar(QChar::highSurrogate(u)));
            result.append(QChar(QChar::lowSurrogate(u)));
        } else {
            result.append(QChar(char16_t(u)));
        }
    }
}

} // namespace TableFile
