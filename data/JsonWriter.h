#pragma once

// The JSON text of a table file as it is written: an append-only byte buffer
// with the encoders of the values a file holds.

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace TableFile {

// An append-only byte buffer that lets the encoders write through a raw
// pointer after one capacity check, which keeps a save of a large table fast.
class JsonWriter {
public:
    explicit JsonWriter(size_t capacity) { m_data.reserve(capacity); }

    // Room for `count` more bytes; write through the pointer, then Commit.
    char* Reserve(size_t count)
    {
        const size_t used = m_used;
        if (m_data.size() < used + count)
            m_data.resize(std::max(m_data.size() * 2, used + count + 4096));
        return m_data.data() + used;
    }
    void Commit(const char* end) { m_used = size_t(end - m_data.data()); }

    void Append(std::string_view text)
    {
        char* p = Reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        Commit(p + text.size());
    }
    void Append(char c)
    {
        char* p = Reserve(1);
        *p++ = c;
        Commit(p);
    }
    void AppendInt(qint64 value)
    {
        char* p = Reserve(24);
        Commit(std::to_chars(p, p + 24, value).ptr);
    }
    void AppendDouble(double value)
    {
        if (!std::isfinite(value)) { // unreachable: the table refuses such values
            Append(std::string_view("null"));
            return;
        }
        char* p = Reserve(32);
        Commit(std::to_chars(p, p + 32, value).ptr); // shortest round-trip form
    }
    void AppendBool(bool value) { Append(value ? std::string_view("true") : std::string_view("false")); }

    // A JSON string: UTF-16 to UTF-8 with the characters JSON requires escaped.
    // A lone surrogate (which UTF-8 cannot carry) is written as a \u escape so
    // it reads back unchanged.
    void AppendString(const QString& text)
    {
        static const char Hex[] = "0123456789abcdef";
        const qsizetype n = text.size();
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        char* p = Reserve(size_t(n) * 6 + 2);
        *p++ = '"';
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (c < 0x80) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *p++ = char(c);
                    continue;
                }
                *p++ = '\\';
                switch (c) {
                case '"': *p++ = '"'; break;
                case '\\': *p++ = '\\'; break;
                case '\b': *p++ = 'b'; break;
                case '\f': *p++ = 'f'; break;
                case '\n': *p++ = 'n'; break;
                case '\r': *p++ = 'r'; break;
                case '\t': *p++ = 't'; break;
                default:
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = Hex[c >> 4];
                    *p++ = Hex[c & 0xF];
                }
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(c, s[++i]);
                *p++ = char(0xF0 | (u >> 18));
                *p++ = char(0x80 | ((u >> 12) & 0x3F));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                *p++ = '\\';
                *p++ = 'u';
                *p++ = Hex[c >> 12];
                *p++ = Hex[(c >> 8) & 0xF];
                *p++ = Hex[(c >> 4) & 0xF];
                *p++ = Hex[c & 0xF];
            } else {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        *p++ = '"';
        Commit(p);
    }

    std::string Take()
    {
        m_data.resize(m_used);
        return std::move(m_data);
    }

private:
    std::string m_data;
    size_t m_used = 0;
};

} // namespace TableFile
