#pragma once

#include <QPixmap>

// The pictures of the main window's toolbar and of the dialogs' buttons,
// drawings of our own rendered from the program's SVG files (app/Artwork.h).
namespace PrincipalArt {

enum class TToolImage {
    PrintPreview, // a printer with a magnifying glass
    DeleteAccess, // a sheet crossed out in red
    PhoneTariff,  // a desk telephone
    Options,      // a gear wheel
    DateTime,     // a clock face
    Security,     // a padlock
    Users,        // two people
};

// A toolbar picture, 32 × 32 unless asked otherwise.
QPixmap ToolImage(TToolImage image, int size = 32);

// The pictures of the dialogs' buttons: "&Filtrar" (a funnel), "&Cancelar"
// (a red cross) and the buttons that confirm, "&Salvar" and "&OK" (a green
// tick).
QPixmap FilterPicture(int size = 24);
QPixmap CancelPicture(int size = 24);
QPixmap ConfirmPicture(int size = 24);

} // namespace PrincipalArt
