#pragma once

#include "platform/Platform.h"
#include "platform/RegistryTree.h"

#include <QString>

#include <string>
#include <vector>

namespace platform {

// An in-memory registry with the real one's rules: keys and value names
// compare case-insensitively and keep their first spelling, the separators
// around and between the parts of a key do not matter, a key exists when it
// or a key below it was created, values keep their type, text that is not
// UTF-8 is refused. Writes can be made to fail.
class FakeRegistry final : public IRegistry {
public:
    bool OpenKey(Root root, const std::string& key, bool create) override;
    bool KeyExists(Root root, const std::string& key) override;
    std::optional<Value> ReadValue(Root root, const std::string& key, const std::string& name) override;
    bool WriteValue(Root root, const std::string& key, const std::string& name, const Value& value,
                    std::string& error) override;
    bool DeleteValue(Root root, const std::string& key, const std::string& name) override;
    bool DeleteKey(Root root, const std::string& key) override;
    std::vector<std::string> SubKeyNames(Root root, const std::string& key) override;

    // While failing, every change (creating or deleting a key, writing or
    // deleting a value) answers false with `error` and leaves the contents as they were.
    void SetFailingWrites(bool failing,
                          std::string error = "Não foi possível gravar as configurações (falha simulada).");
    // The `n`-th change from now (1 for the next) fails once with `error`,
    // as a store that is briefly busy does; the changes around it go through.
    void FailChange(int n, std::string error = "O arquivo de configurações está em uso (falha simulada).");
    // Changes that went through.
    int WriteCount() const { return m_writes; }
    void Clear();

private:
    bool CanWrite(std::string& error);

    registry::Tree m_tree;
    bool m_failing = false;
    std::string m_failure;
    int m_changesUntilFailure = 0; // 0: no single failure scheduled
    std::string m_singleFailure;
    int m_writes = 0;
};

} // namespace platform
