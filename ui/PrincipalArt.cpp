/*
 * Maps the toolbar picture kinds and the dialog buttons to SVG paths under images/ and renders
 * each through Artwork::Picture at the asked pixel size.
 */
#include "ui/PrincipalArt.h"

#include "app/Artwork.h"

namespace PrincipalArt {

QPixmap ToolImage(TToolImage image, int size)
{
    const char* name = "";
    switch (image) {
    case TToolImage::PrintPreview: name = "print-preview"; break;
    case TToolImage::DeleteAccess: name = "delete-access"; break;
    case TToolImage::PhoneTariff: name = "phone-tariff"; break;
    case TToolImage::Options: name = "options"; break;
    case TToolImage::DateTime: name = "date-time"; break;
    case TToolImage::Security: name = "security"; break;
    case TToolImage::Users: name = "users"; break;
    }
    // For example, TToolImage::Users at the default size asks for "images/tool-users" at 32
    // pixels.
    return Artwork::Picture(QStringLiteral("images/tool-") + QLatin1String(name), size);
}

QPixmap FilterPicture(int size)
{
    return Artwork::Picture(QStringLiteral("images/button-filter"), size);
}

QPixmap CancelPicture(int size)
{
    return Artwork::Picture(QStringLiteral("images/button-cancel"), size);
}

QPixmap ConfirmPicture(int size)
{
    return Artwork::Picture(QStringLiteral("images/button-confirm"), size);
}

} // namespace PrincipalArt
