#pragma once

// The JSON text of a table file as it is read: a strict reader over the
// file's bytes that throws the table's "missing data packet" error at the
// first departure from the grammar or from valid UTF-8.

#include "core/Errors.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace TableFile {

// A strict JSON reader over the file's bytes. Any departure from the grammar,
// from valid UTF-8 or from the table file's shape is a corrupt file.
class JsonReader {
public:
    JsonReader(const char* begin, const char* end, const QString& table)
        : m_p(begin)
        , m_end(end)
        , m_table(table)
    {
    }

    [[noreturn]] void Corrupt() const
    {
        throw EDatabaseError(m_table + QStringLiteral(": Missing data provider or data packet."));
    }

    const char* Position() const { return m_p; }
    void Seek(const char* position) { m_p = position; }

    void SkipBom()
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    void Ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool AtEnd()
    {
        Ws();
        return m_p >= m_end;
    }

    char Peek()
    {
        Ws();
        if (m_p >= m_end)
            Corrupt();
        return *m_p;
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Corrupt();
        ++m_p;
    }

    bool Consume(char c)
    {
        if (Peek() != c)
            return false;
        ++m_p;
        return true;
    }

    bool Null()
    {
        if (Peek() != 'n')
            return false;
        Literal("null");
        return true;
    }

    bool Bool()
    {
        const char c = Peek();
        if (c == 't') {
            Literal("true");
            return true;
        }
        if (c == 'f') {
            Literal("false");
            return false;
        }
        Corrupt();
    }

    // Iterates an object's members: `member(key)` must consume the value.
    template <class F>
    void Object(F&& member)
    {
        Expect('{');
        if (Consume('}'))
            return;
        do {
            if (Peek() != '"')
                Corrupt();
            const QString key = String();
            Expect(':');
            member(key);
        } while (Consume(','));
        Expect('}');
    }

    // Iterates an array's elements: `element()` must consume one value.
    template <class F>
    void Array(F&& element)
    {
        Expect('[');
        if (Consume(']'))
            return;
        do {
            element();
        } while (Consume(','));
        Expect(']');
    }

    QString String()
    {
        if (Peek() != '"')
            Corrupt();
        const char* start = ++m_p;
        // Fast path: plain ASCII without escapes, the usual case.
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                QString result = QString::fromLatin1(start, m_p - start);
                ++m_p;
                return result;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++m_p;
        }
        return SlowString(start);
    }

    // A string value of a table column: a run of equal values (the same user
    // on consecutive records) shares one QString instead of allocating anew.
    struct StringCache {
        const char* Bytes = nullptr;
        qsizetype Length = -1;
        QString Value;
    };
    QString CachedString(StringCache& cache)
    {
        if (Peek() != '"')
            Corrupt();
        const char* start = m_p + 1;
        const char* q = start;
        while (q < m_end) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++q;
        }
        if (q < m_end && *q == '"') {
            const qsizetype length = q - start;
            if (length != cache.Length || std::memcmp(start, cache.Bytes, size_t(length)) != 0) {
                cache.Value = QString::fromLatin1(start, length);
                cache.Bytes = start;
                cache.Length = length;
            }
            m_p = q + 1;
            return cache.Value;
        }
        cache.Length = -1;
        return String();
    }

    // A JSON number; `integral` tells whether it was written without fraction
    // or exponent.
    double Number(bool* integral = nullptr)
    {
        Ws();
        const char* start = m_p;
        const char* p = m_p;
        if (p < m_end && *p == '-')
            ++p;
        if (p >= m_end || !IsDigit(*p))
            Corrupt();
        if (*p == '0')
            ++p;
        else
            while (p < m_end && IsDigit(*p))
                ++p;
        bool whole = true;
        if (p < m_end && *p == '.') {
            whole = false;
            ++p;
            if (p >= m_end || !IsDigit(*p))
                Corrupt();
            while (p < m_end && IsDigit(*p))
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= m_end || !IsDigit(*p))
                Corrupt();
            while (p < m_end && IsDigit(*p))
                ++p;
        }
        double value = 0;
        if (whole && p - start <= 16) {
            // Short integers: exact, and quicker than the general conversion.
            const char* q = start;
            const bool negative = *q == '-';
            if (negative)
                ++q;
            qint64 n = 0;
            for (; q < p; ++q)
                n = n * 10 + (*q - '0');
            value = double(negative ? -n : n);
            if (negative && n == 0)
                value = -0.0;
        } else {
            const auto result = std::from_chars(start, p, value);
            if (result.ec != std::errc() || result.ptr != p || !std::isfinite(value))
                Corrupt();
        }
        if (integral)
            *integral = whole;
        m_p = p;
        return value;
    }

    // An integral number within [min, max] (a whole number written with a
    // fraction or exponent, such as 3.0, is accepted).
    qint64 Integer(qint64 min, qint64 max)
    {
        const double value = Number();
        if (!(value >= double(min) && value <= double(max)) || value != std::trunc(value))
            Corrupt();
        return qint64(value);
    }

    // Skips one value of any kind (nested at most 256 deep).
    void Skip(int depth = 0);

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void Literal(const char* text)
    {
        const size_t n = std::strlen(text);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, text, n) != 0)
            Corrupt();
        m_p += n;
    }

    int HexDigit(char c) const
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        Corrupt();
    }

    unsigned char Continuation(unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        if (m_p >= m_end)
            Corrupt();
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c < low || c > high)
            Corrupt();
        ++m_p;
        return c & 0x3F;
    }

    // The rest of a string that needs decoding: escapes or UTF-8.
    QString SlowString(const char* start);

    const char* m_p;
    const char* m_end;
    const QString& m_table;
};

} // namespace TableFile
