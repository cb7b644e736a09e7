#pragma once

#include <QString>

// What the program says about itself: its name, the version it was built as
// and where its makers publish it. The one place to change the address.
namespace ProgramInfo {

inline constexpr char Name[] = "Pulsim";

// The project's web page, opened by the main window's "Website Oficial" and
// shown in the About box.
inline constexpr char WebAddress[] = "http://www.pulsim.com.br";

// The version the build was made as (the project version of the build files).
QString Version();

} // namespace ProgramInfo
