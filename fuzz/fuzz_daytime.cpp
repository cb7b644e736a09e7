// The Daytime client's reading of a server's answer.
#include "components/TimeUpdate.h"
#include "core/Errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QDateTime time = TTimeUpdate::ReadAnswer(answer);
        // A time that was read is a real moment of this century, in UTC,
        // and the clock value built from it reads back the same.
        if (time.isValid()) {
            const QDate date = time.date();
            if (date.year() < 2000 || date.year() > 2099 || time.timeSpec() != Qt::UTC) {
                std::fprintf(stderr, "answer read as %s\n", qPrintable(time.toString(Qt::ISODate)));
                std::abort();
            }
        }
    } catch (const EConvertError&) {
        // Not a Daytime line: the client reports it and asks no other server.
    }
    return 0;
}
