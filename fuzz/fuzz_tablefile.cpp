// The table file reader, through the program's own four tables: any bytes
// either open as a table or are refused with a database error; a table that
// opened shows every value, is written back, and opens again the same.
#include "core/Errors.h"
#include "data/uDM.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct TFixture {
    // Memory-backed when the machine has it: every input is written once.
    QTemporaryDir Folder{QDir(QStringLiteral("/dev/shm")).exists()
                             ? QStringLiteral("/dev/shm/pulsim-fuzz-XXXXXX")
                             : QDir::temp().filePath(QStringLiteral("pulsim-fuzz-XXXXXX"))};
    TDM DM;
};

// Every visible value as the views show it, and the raw values.
QStringList Snapshot(const TTable& table)
{
    QStringList shown;
    for (int row = 0; row < table.RecordCount(); ++row)
        for (int field = 0; field < table.FieldCount(); ++field) {
            shown << table.DisplayTextAt(row, field);
            shown << table.ValueAt(row, field).toString();
        }
    return shown;
}

[[noreturn]] void Fault(const TTable& table, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(table.Name()), what);
    std::abort();
}

void Check(TTable& table, const QByteArray& bytes, const QString& folder)
{
    const QString path = QDir(folder).filePath(table.Name() + QStringLiteral(".cds"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            Fault(table, "cannot write the input");
    }
    table.SetFileName(path);
    try {
        table.Open();
    } catch (const EDatabaseError&) {
        if (table.Active())
            Fault(table, "a refused file left the table open");
        return;
    }
    const QStringList first = Snapshot(table);
    try {
        table.SaveToFile();
        table.Close();
        table.Open();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        Fault(table, "a file the table opened does not write back and open again");
    }
    if (Snapshot(table) != first)
        Fault(table, "a file written back opens with other values");
    table.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    if (!fixture.Folder.isValid())
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (TTable* table : {fixture.DM.cdsAcessos, fixture.DM.cdsConfig, fixture.DM.cdsTarifas, fixture.DM.cdsUsuarios})
        Check(*table, bytes, fixture.Folder.path());
    return 0;
}
