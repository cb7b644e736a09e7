#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// While it lives, records the addresses the program asks the desktop to open
// with the given schemes, instead of opening them.
class UrlRecorder final : public QObject {
    Q_OBJECT

public:
    explicit UrlRecorder(QStringList schemes = {QStringLiteral("file"), QStringLiteral("http")})
        : m_schemes(std::move(schemes))
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlRecorder() override
    {
        for (const QString& scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened << url; }

private:
    QStringList m_schemes;
};
