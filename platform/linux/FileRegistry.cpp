/*
 * Keeps the registry as one JSON file of two fixed root objects, each mapping key names to objects
 * of named values stored as type and value pairs. Every read first calls Refresh, which rereads
 * the file only when its device, inode, size or timestamps changed, and records whether it is
 * missing, understood, corrupt or unreadable. Every change goes through Mutate, which locks the
 * folder, rereads, applies the change to a copy, writes the whole file through SafeFile and adopts
 * the copy only on success. Clearing the shared signature is how any path forces the next reread.
 */
#include "platform/linux/FileRegistry.h"

#include "core/SafeFile.h"
#include "platform/RegistryKeys.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using registry::FoldKey;
using registry::FoldName;
using registry::IsUtf8;

namespace {

// Position in this array is the index into Tree::roots, used both when parsing and when writing.
constexpr const char* RootNames[2] = {"LocalMachine", "CurrentUser"};
constexpr const char* TypeKey = "tipo";
constexpr const char* ValueKey = "valor";
constexpr const char* TypeBool = "logico";
constexpr const char* TypeInteger = "inteiro";
constexpr const char* TypeText = "texto";

// Far more than any settings file of ours; anything bigger is not one, and is
// not worth holding in memory to find out.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Turns an errno value into the same reason text the safe writer uses, so every message here reads
// alike.
std::string Describe(int error)
{
    return SafeFile::ReasonText(error).toStdString();
}

// Wraps the path in double quotes for messages; nothing inside is escaped.
std::string Quoted(const QString& path)
{
    std::string quoted = path.toStdString();
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    return quoted;
}

// Folds seconds and nanoseconds into one count so timestamps compare exactly: 2 s and 5 ns give
// 2000000005.
long long Nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Holds an exclusive lock on the folder for the time of one change. Locking
// is a courtesy between our own processes: where the file system cannot lock,
// the change goes on without it.
class FolderLock final {
public:
    explicit FolderLock(int dirFd)
        : m_fd(dirFd)
    {
        int result = 0;
        // flock is retried only when a signal interrupts it; any other failure, such as a file
        // system without locks, leaves Held false and the destructor unlocks nothing.
        while ((result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        m_held = result == 0;
    }
    ~FolderLock()
    {
        if (m_held)
            ::flock(m_fd, LOCK_UN);
    }
    bool Held() const { return m_held; }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
    bool m_held = false;
};

// Closes the descriptor when the scope ends, on every return path of Refresh and Mutate; a
// negative descriptor is ignored.
class FdCloser final {
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    {
    }
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

} // namespace

FileRegistry::FileRegistry()
    : FileRegistry(DefaultPath())
{
}

FileRegistry::FileRegistry(QString path)
    : m_path(std::move(path))
{
    Refresh();
}

QString FileRegistry::DefaultPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With no config location the path stays empty: Refresh then reports Unreadable and Mutate
    // refuses every change.
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/Pulsim/registro.json");
}

FileRegistry::FileState FileRegistry::State()
{
    Refresh();
    return m_state;
}

bool FileRegistry::ParseTree(const QByteArray& bytes, Tree& tree)
{
    // Cleared first; on a false return the tree may be half filled, and Refresh discards it in
    // that case.
    tree = {};
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject top = document.object();
    for (auto rootIt = top.begin(); rootIt != top.end(); ++rootIt) {
        int rootIndex = -1;
        // Root names compare exactly, case included; any other top-level name, or a root that is
        // not an object, makes the whole file corrupt.
        for (int i = 0; i < 2; ++i) {
            if (rootIt.key() == QLatin1String(RootNames[i]))
                rootIndex = i;
        }
        if (rootIndex < 0 || !rootIt.value().isObject())
            return false;
        registry::KeyMap& keys = tree.roots[rootIndex];
        const QJsonObject keyObjects = rootIt.value().toObject();
        for (auto keyIt = keyObjects.begin(); keyIt != keyObjects.end(); ++keyIt) {
            const std::string keyName = keyIt.key().toStdString();
            const QString foldedKey = FoldKey(keyName);
            // Two spellings of one key cannot both be kept; such a file was
            // not written by us and is left for a person to sort out.
            if (!keyIt.value().isObject() || keys.count(foldedKey))
                return false;
            registry::StoredKey& stored = keys[foldedKey];
            stored.name = keyName;
            const QJsonObject valueObjects = keyIt.value().toObject();
            for (auto valueIt = valueObjects.begin(); valueIt != valueObjects.end(); ++valueIt) {
                const std::string valueName = valueIt.key().toStdString();
                const QString foldedName = FoldName(valueName);
                if (!valueIt.value().isObject() || stored.values.count(foldedName))
                    return false;
                const QJsonObject entry = valueIt.value().toObject();
                // An entry holds exactly tipo and valor; a third member, or two members under
                // other names, fails here or in the type checks below.
                if (entry.size() != 2)
                    return false;
                const QString type = entry.value(QLatin1String(TypeKey)).toString();
                const QJsonValue raw = entry.value(QLatin1String(ValueKey));
                Value value;
                if (type == QLatin1String(TypeBool) && raw.isBool()) {
                    value = raw.toBool();
                } else if (type == QLatin1String(TypeInteger) && raw.isString()) {
                    // Kept as text: a JSON number is a double and loses the
                    // low bits of large 64-bit values.
                    const std::string digits = raw.toString().toStdString();
                    std::int64_t number = 0;
                    // from_chars takes an optional minus sign and decimal digits only: "-42" gives
                    // -42, while "+5", " 5", "12a" and any number beyond the 64-bit range are
                    // refused.
                    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                        return false;
                    value = number;
                } else if (type == QLatin1String(TypeText) && raw.isString()) {
                    value = raw.toString().toStdString();
                } else {
                    return false;
                }
                // The map is keyed by the folded name while the entry keeps the spelling found in
                // the file.
                stored.values[foldedName] = registry::StoredValue{valueName, std::move(value)};
            }
        }
    }
    return true;
}

QByteArray FileRegistry::SerializeTree(const Tree& tree)
{
    QJsonObject top;
    // Both roots are always written, even when empty, so the file parses back with the same shape.
    for (int i = 0; i < 2; ++i) {
        QJsonObject keyObjects;
        for (const auto& [folded, key] : tree.roots[i]) {
            QJsonObject valueObjects;
            for (const auto& [foldedName, stored] : key.values) {
                QJsonObject entry;
                if (const bool* b = std::get_if<bool>(&stored.value)) {
                    entry.insert(QLatin1String(TypeKey), QLatin1String(TypeBool));
                    entry.insert(QLatin1String(ValueKey), *b);
                } else if (const std::int64_t* n = std::get_if<std::int64_t>(&stored.value)) {
                    entry.insert(QLatin1String(TypeKey), QLatin1String(TypeInteger));
                    // Integers go out as decimal text, the form ParseTree expects for inteiro.
                    entry.insert(QLatin1String(ValueKey), QString::number(*n));
                } else {
                    entry.insert(QLatin1String(TypeKey), QLatin1String(TypeText));
                    entry.insert(QLatin1String(ValueKey), QString::fromStdString(std::get<std::string>(stored.value)));
                }
                valueObjects.insert(QString::fromStdString(stored.name), entry);
            }
            keyObjects.insert(QString::fromStdString(key.name), valueObjects);
        }
        top.insert(QLatin1String(RootNames[i]), keyObjects);
    }
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

void FileRegistry::Refresh()
{
    // Clearing the signature makes the next Refresh read the file again instead of trusting the
    // empty state.
    auto becomeEmpty = [this](FileState state, int error) {
        m_tree = {};
        m_state = state;
        m_readError = error;
        m_haveSignature = false;
    };

    if (m_path.isEmpty())
        return becomeEmpty(FileState::Unreadable, ENOENT);
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st {};
    // Only a file that does not exist is Missing; any other stat failure, such as no permission on
    // a folder, is Unreadable and blocks changes.
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return becomeEmpty(FileState::Missing, 0);
        return becomeEmpty(FileState::Unreadable, errno);
    }
    const Signature seen{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    // Same device, inode, size and both timestamps means the cached tree still matches the file,
    // so nothing is read.
    if (m_haveSignature && seen == m_signature)
        return;

    // O_NONBLOCK keeps open from waiting on a FIFO placed at this path; the regular-file check
    // below then refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return becomeEmpty(errno == ENOENT ? FileState::Missing : FileState::Unreadable, errno == ENOENT ? 0 : errno);
    FdCloser closer(fd);
    if (::fstat(fd, &st) != 0)
        return becomeEmpty(FileState::Unreadable, errno);
    // Anything but a regular file is Unreadable, with EISDIR for a folder and EINVAL for the rest.
    if (!S_ISREG(st.st_mode))
        return becomeEmpty(FileState::Unreadable, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Settings are the user's own business; a file others can read is narrowed.
    if (st.st_mode & 077)
        ::fchmod(fd, 0600);

    QByteArray bytes;
    // The size from fstat is checked first and the running total again while reading, since the
    // file can grow in between; past the limit the file counts as corrupt, not unreadable.
    bool tooBig = st.st_size > MaxFileSize;
    if (!tooBig) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return becomeEmpty(FileState::Unreadable, errno);
            }
            if (n == 0)
                break;
            bytes.append(buffer, n);
            if (bytes.size() > MaxFileSize) {
                tooBig = true;
                break;
            }
        }
    }

    Tree tree;
    // Reading ended cleanly, so the error is cleared whether or not the content was understood; a
    // corrupt file reads as an empty tree.
    const bool understood = !tooBig && ParseTree(bytes, tree);
    m_tree = understood ? std::move(tree) : Tree{};
    m_state = understood ? FileState::Loaded : FileState::Corrupt;
    m_readError = 0;
    // The signature of what was read (not of the earlier stat) so a change
    // made between the two is seen next time.
    m_signature = {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    m_haveSignature = true;
}

bool FileRegistry::WriteFile(bool locked, const QByteArray& bytes, std::string& error)
{
    const QByteArray target = QFile::encodeName(m_path);
    if (m_state == FileState::Corrupt) {
        // Keep the file we could not understand: it is the only copy of
        // whatever it held. Never over an earlier such copy. Should the write
        // below fail, the name is free and reads as empty, as the damaged
        // file did.
        QByteArray aside = target + ".corrompido";
        struct stat st {};
        // lstat counts even a dangling link as a taken name. Names tried are .corrompido, then
        // .corrompido.2 up to .corrompido.1000; when all exist, n reaches 1001 and the write is
        // refused with EEXIST.
        for (int n = 2; ::lstat(aside.constData(), &st) == 0; ++n) {
            if (n > 1000) {
                error = "Não foi possível guardar o arquivo de configurações danificado " + Quoted(m_path) + ": " +
                        Describe(EEXIST) + ".";
                return false;
            }
            aside = target + ".corrompido." + QByteArray::number(n);
        }
        // ENOENT means the damaged file vanished meanwhile, leaving nothing to keep, so the write
        // goes on.
        if (::rename(target.constData(), aside.constData()) != 0 && errno != ENOENT) {
            error = "Não foi possível guardar o arquivo de configurações danificado " + Quoted(m_path) + ": " +
                    Describe(errno) + ".";
            return false;
        }
    }
    // Settings are the user's own business: the file is private whatever the
    // umask. Under the lock any temporary file left is one whose writer died;
    // without it, it may be another writer's file in the making.
    SafeFile::TOptions options;
    options.Permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    options.SweepLeftovers = locked;
    const QString reason = SafeFile::Write(m_path, bytes, options);
    if (!reason.isEmpty()) {
        error = "Não foi possível gravar as configurações em " + Quoted(m_path) + ": " + reason.toStdString() + ".";
        return false;
    }
    return true;
}

bool FileRegistry::Mutate(const std::function<bool(Tree&)>& change, std::string& error)
{
    // Both the out-parameter and LastError start empty, so a success leaves no stale reason.
    error.clear();
    m_lastError.clear();
    auto failed = [&](std::string message) {
        error = std::move(message);
        m_lastError = error;
        // Whatever happened on disk, read it afresh next time.
        m_haveSignature = false;
        return false;
    };

    if (m_path.isEmpty())
        return failed("A pasta de configurações do usuário não foi encontrada.");
    const QString dir = QFileInfo(m_path).absolutePath();
    int code = 0;
    if (!SafeFile::MakeFolders(dir, code))
        return failed("Não foi possível criar a pasta de configurações " + Quoted(dir) + ": " + Describe(code) + ".");
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return failed("Não foi possível abrir a pasta de configurações " + Quoted(dir) + ": " + Describe(errno) + ".");
    FdCloser closer(dirFd);
    // A failed lock does not stop the change; lock.Held() then keeps WriteFile from sweeping
    // temporary files.
    FolderLock lock(dirFd);

    m_haveSignature = false; // the lock is held now: take the freshest state
    Refresh();
    if (m_state == FileState::Unreadable)
        return failed("Não foi possível ler as configurações em " + Quoted(m_path) + ": " + Describe(m_readError) +
                      ".");

    // The change works on a copy; m_tree takes it only after the file is written.
    Tree updated = m_tree;
    // A change that alters nothing writes nothing and still counts as success.
    if (!change(updated))
        return true;
    std::string writeError;
    if (!WriteFile(lock.Held(), SerializeTree(updated), writeError))
        return failed(writeError);

    m_tree = std::move(updated);
    m_state = FileState::Loaded;
    struct stat st {};
    // The signature of our own write is recorded so the next read does not parse it again; if stat
    // fails, the next read simply rereads.
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_signature = {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
        m_haveSignature = true;
    } else {
        m_haveSignature = false;
    }
    return true;
}

bool FileRegistry::OpenKey(Root root, const std::string& key, bool create)
{
    Refresh();
    if (m_tree.HasKey(root, key))
        return true;
    if (!create)
        return false;
    // Checked before any disk work; only LastError reports it, as OpenKey has no error parameter.
    if (!IsUtf8(key)) {
        m_lastError = "O nome da chave não é um texto válido.";
        return false;
    }
    std::string error;
    // Mutate returns true both when the key was written and when the change answers that nothing
    // changed.
    return Mutate([&](Tree& tree) { return tree.CreateKey(root, key); }, error);
}

bool FileRegistry::KeyExists(Root root, const std::string& key)
{
    Refresh();
    return m_tree.HasKey(root, key);
}

std::vector<std::string> FileRegistry::SubKeyNames(Root root, const std::string& key)
{
    Refresh();
    return m_tree.SubKeys(root, key);
}

std::optional<IRegistry::Value> FileRegistry::ReadValue(Root root, const std::string& key, const std::string& name)
{
    Refresh();
    return m_tree.Read(root, key, name);
}

bool FileRegistry::WriteValue(Root root, const std::string& key, const std::string& name, const Value& value,
                              std::string& error)
{
    const std::string* text = std::get_if<std::string>(&value);
    // Only text values are checked for UTF-8; bool and integer values pass as they are.
    if (!IsUtf8(key) || !IsUtf8(name) || (text && !IsUtf8(*text))) {
        error = "A chave, o nome ou o valor não é um texto válido.";
        m_lastError = error;
        return false;
    }
    return Mutate([&](Tree& tree) { return tree.Write(root, key, name, value); }, error);
}

bool FileRegistry::DeleteValue(Root root, const std::string& key, const std::string& name)
{
    // Nothing to delete means nothing to touch on disk (not even the folder).
    if (!ReadValue(root, key, name))
        return false;
    // Mutate rereads under the lock; if Delete then finds nothing, found stays false, no write
    // happens and false is returned even though Mutate succeeded.
    bool found = false;
    std::string error;
    const bool written = Mutate(
        [&](Tree& tree) {
            found = tree.Delete(root, key, name);
            return found;
        },
        error);
    return written && found;
}

bool FileRegistry::DeleteKey(Root root, const std::string& key)
{
    // As with values: nothing to delete touches nothing on disk.
    if (!KeyExists(root, key))
        return false;
    // Same pattern as DeleteValue: found records whether the reread tree still held the key.
    bool found = false;
    std::string error;
    const bool written = Mutate(
        [&](Tree& tree) {
            found = tree.DeleteKey(root, key);
            return found;
        },
        error);
    return written && found;
}

} // namespace platform
