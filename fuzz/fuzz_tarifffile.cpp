// The tariff file reader: any bytes either read as tariffs or are refused
// with the line named, and what was read (so a line could carry it) is
// written back and read again the same.
#include "core/Errors.h"
#include "data/TariffFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool Same(const std::vector<TTariffLine>& a, const std::vector<TTariffLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].CodigoTarifa != b[i].CodigoTarifa || a[i].Estado != b[i].Estado || a[i].Operadora != b[i].Operadora ||
            a[i].Tarifa.isValid() != b[i].Tarifa.isValid() ||
            (a[i].Tarifa.isValid() && a[i].Tarifa.toDouble() != b[i].Tarifa.toDouble()))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<TTariffLine> lines;
    try {
        lines = ParseTariffFile(bytes);
    } catch (const EConvertError&) {
        return 0;
    }
    QByteArray written;
    try {
        written = FormatTariffFile(lines);
    } catch (const EConvertError& e) {
        std::fprintf(stderr, "a tariff read from a file cannot be written: %s\n", qPrintable(e.Message()));
        std::abort();
    }
    std::vector<TTariffLine> again;
    try {
        again = ParseTariffFile(written);
    } catch (const EConvertError& e) {
        std::fprintf(stderr, "a written tariff file does not read back: %s\n", qPrintable(e.Message()));
        std::abort();
    }
    if (!Same(lines, again)) {
        std::fprintf(stderr, "a written tariff file reads back different tariffs\n");
        std::abort();
    }
    return 0;
}
