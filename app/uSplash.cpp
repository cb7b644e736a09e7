/*
 * Shows a 360 × 230 frameless splash window that stays on top, is centred on the primary screen
 * and paints the splash artwork at its top-left corner.
 */
#include "app/uSplash.h"

#include "app/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(Artwork::SplashPicture())
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(360, 230);
    // With no primary screen the window keeps the position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter(this).drawPixmap(0, 0, m_picture);
}
