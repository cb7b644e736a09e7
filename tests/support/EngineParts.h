#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The engine keeps its components, timers and menu items to itself; each
// carries its established name as its object name, which is how a test finds
// the one it drives or inspects.
template <class T>
T& EnginePart(const QObject& engine, const char* name)
{
    T* part = engine.findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!part)
        qFatal("the engine has no %s of that kind", name);
    return *part;
}
