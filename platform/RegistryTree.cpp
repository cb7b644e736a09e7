/*
 * Keeps an in-memory registry as two sorted maps, one per root, keyed by the folded key path. Each
 * key holds its values by folded name, and both keep the spelling they were first written with. A
 * key also exists when it only serves as the parent of a deeper key. Because the map is sorted,
 * every key below a path forms one run that starts at lower_bound(path + "\"), which lets HasKey,
 * DeleteKey and SubKeys find descendants without scanning the whole root.
 */
#include "platform/RegistryTree.h"

#include "platform/RegistryKeys.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace platform::registry {

bool Tree::HasKey(IRegistry::Root root, const std::string& key) const
{
    const KeyMap& keys = Keys(root);
    const QString folded = FoldKey(key);
    // An empty folded key is the root itself, which always exists.
    if (folded.isEmpty() || keys.count(folded))
        return true;
    // The trailing separator keeps "a\bc" from counting as a child of "a\b". With only "a\b\c"
    // stored, HasKey("a\b") finds "a\b\c" at lower_bound("a\b\") and answers true.
    const QString prefix = folded + QLatin1Char('\\');
    const auto it = keys.lower_bound(prefix);
    return it != keys.end() && it->first.startsWith(prefix);
}

bool Tree::CreateKey(IRegistry::Root root, const std::string& key)
{
    // An implied key also counts as existing, so it gets no entry of its own here.
    if (HasKey(root, key))
        return false;
    Keys(root)[FoldKey(key)].name = key;
    return true;
}

std::optional<IRegistry::Value> Tree::Read(IRegistry::Root root, const std::string& key, const std::string& name) const
{
    const KeyMap& keys = Keys(root);
    const auto keyIt = keys.find(FoldKey(key));
    if (keyIt == keys.end())
        return std::nullopt;
    const auto valueIt = keyIt->second.values.find(FoldName(name));
    if (valueIt == keyIt->second.values.end())
        return std::nullopt;
    return valueIt->second.value;
}

bool Tree::Write(IRegistry::Root root, const std::string& key, const std::string& name, const IRegistry::Value& value)
{
    StoredKey& stored = Keys(root)[FoldKey(key)];
    if (stored.name.empty())
        stored.name = key;
    // try_emplace keeps the first spelling of the value name; a later write in other case only
    // replaces the value.
    const auto [it, inserted] = stored.values.try_emplace(FoldName(name), StoredValue{name, value});
    if (inserted)
        return true;
    // Variant equality needs the same alternative, so writing int 1 over bool true counts as a
    // change.
    if (it->second.value == value)
        return false;
    it->second.value = value;
    return true;
}

bool Tree::Delete(IRegistry::Root root, const std::string& key, const std::string& name)
{
    KeyMap& keys = Keys(root);
    const auto keyIt = keys.find(FoldKey(key));
    return keyIt != keys.end() && keyIt->second.values.erase(FoldName(name)) > 0;
}

bool Tree::DeleteKey(IRegistry::Root root, const std::string& key)
{
    const QString folded = FoldKey(key);
    // The root is never removed.
    if (folded.isEmpty() || !HasKey(root, key))
        return false;
    KeyMap& keys = Keys(root);
    const QString prefix = folded + QLatin1Char('\\');
    // The parent's spelling, from the deleted key itself or the first key below it.
    auto named = keys.find(folded);
    if (named == keys.end())
        named = keys.lower_bound(prefix);
    QStringList parts = QString::fromStdString(named->second.name).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Keeps all but the last part, as many parts as the folded key has separators. Deleting
    // "Software\Pulsim\Opts" gives "Software\Pulsim".
    parts = parts.mid(0, folded.count(QLatin1Char('\\')));

    keys.erase(folded);
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.startsWith(prefix);)
        it = keys.erase(it);
    // Recreates the parent so that it survives even when the deleted key was its only child.
    // CreateKey does nothing when the parent still exists, and a top-level key has no parent to
    // keep.
    if (!parts.isEmpty())
        CreateKey(root, parts.join(QLatin1Char('\\')).toStdString());
    return true;
}

std::vector<std::string> Tree::SubKeys(IRegistry::Root root, const std::string& key) const
{
    std::vector<std::string> names;
    if (!HasKey(root, key))
        return names;
    const QString folded = FoldKey(key);
    const QString prefix = folded.isEmpty() ? QString() : folded + QLatin1Char('\\');
    // This is the index, within a stored spelling, of the part that names the child. Below
    // "Software", a key stored as "Software\Pulsim\X" gives part 1, "Pulsim".
    const qsizetype depth = folded.isEmpty() ? 0 : folded.count(QLatin1Char('\\')) + 1;
    std::set<QString> seen;
    const KeyMap& keys = Keys(root);
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.startsWith(prefix); ++it) {
        const QString child = it->first.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        // Several deeper keys under one child give that child only once; empty segments are
        // skipped.
        if (child.isEmpty() || !seen.insert(child).second)
            continue;
        // The spelling of that part of the first key written below it.
        const QStringList parts = QString::fromStdString(it->second.name).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        // Falls back to the folded segment when the stored spelling has too few parts.
        names.push_back(parts.value(depth, child).toStdString());
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return FoldName(a) < FoldName(b); });
    return names;
}

void Tree::Clear()
{
    // Index 0 is LocalMachine and index 1 is CurrentUser, as RootIndex gives them.
    roots[0].clear();
    roots[1].clear();
}

} // namespace platform::registry
