/*
 * Turns registry values into the type a caller asks for, falling back to its default when the
 * value is missing or is a kind that does not convert. Bool and integer convert into each other,
 * but strings never do. Key and value names are case-folded for comparison, and a byte string is
 * tested for being valid UTF-8.
 */
#include "platform/Platform.h"
#include "platform/RegistryKeys.h"

#include <QByteArray>
#include <QStringList>

namespace platform {

bool IRegistry::ReadBool(Root root, const std::string& key, const std::string& name, bool defaultValue)
{
    const auto value = ReadValue(root, key, name);
    if (!value)
        return defaultValue;
    if (const bool* b = std::get_if<bool>(&*value))
        return *b;
    // Any nonzero integer counts as true, so both 1 and 5 read as true.
    if (const std::int64_t* i = std::get_if<std::int64_t>(&*value))
        return *i != 0;
    return defaultValue;
}

std::int64_t IRegistry::ReadInteger(Root root, const std::string& key, const std::string& name,
                                    std::int64_t defaultValue)
{
    const auto value = ReadValue(root, key, name);
    if (!value)
        return defaultValue;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&*value))
        return *i;
    if (const bool* b = std::get_if<bool>(&*value))
        return *b ? 1 : 0;
    return defaultValue;
}

std::string IRegistry::ReadString(Root root, const std::string& key, const std::string& name,
                                  const std::string& defaultValue)
{
    const auto value = ReadValue(root, key, name);
    if (!value)
        return defaultValue;
    if (const std::string* s = std::get_if<std::string>(&*value))
        return *s;
    return defaultValue;
}

} // namespace platform

namespace platform::registry {

QString FoldKey(const std::string& key)
{
    // Empty segments are dropped, so "Software\\\\Foo\\" and "software\\foo" fold to the same key.
    return QString::fromStdString(key)
        .split(QLatin1Char('\\'), Qt::SkipEmptyParts)
        .join(QLatin1Char('\\'))
        .toCaseFolded();
}

QString FoldName(const std::string& name)
{
    return QString::fromStdString(name).toCaseFolded();
}

bool IsUtf8(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Bytes that are not valid UTF-8, such as a lone 0xFF, decode to a replacement character, so
    // re-encoding them gives different bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace platform::registry
