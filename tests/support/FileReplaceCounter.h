#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstddef>

#include <sys/inotify.h>
#include <unistd.h>

// Counts how often one file of a folder is written: replaced by a rename (how
// the tables save) or closed after being written in place. The kernel queues
// the events as the calls happen, so Count() right after an operation is
// exact. Header only, so benchmarks can use it too.
class FileReplaceCounter final {
public:
    FileReplaceCounter(const QString& folder, const QString& fileName)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(QFile::encodeName(fileName))
    {
        if (m_fd >= 0 &&
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileReplaceCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReplaceCounter(const FileReplaceCounter&) = delete;
    FileReplaceCounter& operator=(const FileReplaceCounter&) = delete;

    bool IsValid() const { return m_fd >= 0; }

    // Writes of the file since the counter was made.
    int Count()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    int m_fd;
    QByteArray m_name;
    int m_count = 0;
};
