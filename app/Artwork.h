#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>

// The program's pictures. Each is a drawing of our own kept as an SVG file
// under resources/ and compiled into the program, rendered here at the size a
// window asks for, so they stay sharp at any size and need no files beside
// the executable.
namespace Artwork {

// The picture ":/<name>.svg" (for example "images/tray-0") rendered at
// `size` × `size`. A picture the program does not carry gives a null pixmap,
// with a warning on the "pulsim.artwork" log.
QPixmap Picture(const QString& name, int size);
QPixmap Picture(const QString& name, QSize size);

// ImgLstTrayIcon2: ten 16 × 16 frames of the tray icon. Frame 0 is the idle
// icon, the program's own; a connection steps through all ten.
QVector<QIcon> TrayFrames();
QPixmap TrayFrame(int index, int size = 16);

// ImgLstPop: the six 16 × 16 images of the tray menu
// (0 schedule, 1 tariffs, 2 open, 3 help, 4 simulate, 5 shut down).
QVector<QIcon> MenuImages();

// The tariffs' picture of the menu (a coin with an arrow coming down), drawn
// at `size` × `size` for the tariff update window.
QPixmap TariffUpdatePicture(int size = 32);

// The 360 × 230 splash picture.
QPixmap SplashPicture();

// The program's own icon (used in windows and on the report), and the same
// icon in the sizes a window manager or a task bar picks from.
QPixmap ProgramPicture(int size);
QIcon ProgramIcon();

// A small information picture and the close picture of the hint window,
// normal and highlighted.
QPixmap InformationPicture(int size = 16);
QPixmap ClosePicture(bool highlighted, int size = 14);

} // namespace Artwork
