#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types `text` into `widget` key by key, letters beyond ASCII included.
inline void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}
