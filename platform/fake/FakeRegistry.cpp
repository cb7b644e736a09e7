/*
 * Wraps a registry Tree with the checks of a real store: text must be valid UTF-8, writes can be
 * made to fail, and each change that succeeds is counted. Reads go straight to the tree. A change
 * is checked first for input and existence and only then against the scripted failures, so a call
 * that would not change anything does not use up a one-shot failure.
 */
#include "platform/fake/FakeRegistry.h"

#include "platform/RegistryKeys.h"

#include <QByteArray>
#include <QStringList>

#include <utility>

namespace platform {

using registry::IsUtf8;

bool FakeRegistry::CanWrite(std::string& error)
{
    // This is a one-shot countdown. After FailChange(3), the first two changes pass (3→2, 2→1) and
    // the third fails (1→0); the counter then stays at 0 and is off.
    if (m_changesUntilFailure > 0 && --m_changesUntilFailure == 0) {
        error = m_singleFailure;
        return false;
    }
    if (!m_failing)
        return true;
    error = m_failure;
    return false;
}

bool FakeRegistry::OpenKey(Root root, const std::string& key, bool create)
{
    // An existing key opens even while writes fail, since nothing is written.
    if (m_tree.HasKey(root, key))
        return true;
    std::string error;
    if (!create || !IsUtf8(key) || !CanWrite(error))
        return false;
    m_tree.CreateKey(root, key);
    ++m_writes;
    return true;
}

bool FakeRegistry::KeyExists(Root root, const std::string& key)
{
    return m_tree.HasKey(root, key);
}

std::optional<IRegistry::Value> FakeRegistry::ReadValue(Root root, const std::string& key, const std::string& name)
{
    return m_tree.Read(root, key, name);
}

bool FakeRegistry::WriteValue(Root root, const std::string& key, const std::string& name, const Value& value,
                              std::string& error)
{
    error.clear();
    const std::string* text = std::get_if<std::string>(&value);
    // Text is checked before CanWrite so invalid input does not use up a scripted failure.
    if (!IsUtf8(key) || !IsUtf8(name) || (text && !IsUtf8(*text))) {
        error = "A chave, o nome ou o valor não é um texto válido.";
        return false;
    }
    if (!CanWrite(error))
        return false;
    // Counted as a write even when the value was already there, because the tree's answer is
    // ignored.
    m_tree.Write(root, key, name, value);
    ++m_writes;
    return true;
}

bool FakeRegistry::DeleteValue(Root root, const std::string& key, const std::string& name)
{
    std::string error;
    // A missing value answers false without touching the failure countdown.
    if (!m_tree.Read(root, key, name) || !CanWrite(error))
        return false;
    m_tree.Delete(root, key, name);
    ++m_writes;
    return true;
}

bool FakeRegistry::DeleteKey(Root root, const std::string& key)
{
    std::string error;
    // The root cannot be deleted.
    if (registry::FoldKey(key).isEmpty() || !m_tree.HasKey(root, key) || !CanWrite(error))
        return false;
    m_tree.DeleteKey(root, key);
    ++m_writes;
    return true;
}

std::vector<std::string> FakeRegistry::SubKeyNames(Root root, const std::string& key)
{
    return m_tree.SubKeys(root, key);
}

void FakeRegistry::SetFailingWrites(bool failing, std::string error)
{
    m_failing = failing;
    m_failure = std::move(error);
}

void FakeRegistry::FailChange(int n, std::string error)
{
    m_changesUntilFailure = n;
    m_singleFailure = std::move(error);
}

void FakeRegistry::Clear()
{
    // Only the contents are cleared; failure settings and the write count remain.
    m_tree.Clear();
}

} // namespace platform
