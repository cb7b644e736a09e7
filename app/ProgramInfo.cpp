#include "app/ProgramInfo.h"

// The build passes the version in; a build that does not is a broken build.
#ifndef PULSIM_VERSION
#error "PULSIM_VERSION must be defined by the build"
#endif

namespace ProgramInfo {

QString Version()
{
    return QStringLiteral(PULSIM_VERSION);
}

} // namespace ProgramInfo
