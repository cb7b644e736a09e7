#pragma once

#include <QDateTime>
#include <QString>

namespace e2e {

// Debian's libfaketime (package faketime), or empty when it is missing.
QString FaketimeLibrary();

// The clock a program under test runs on, through libfaketime: shifted to a
// start and running `speed` times faster than the real one.
//
// Both the wall clock and the monotonic clock are shifted and sped up: Qt
// times its timers on the monotonic clock, and libfaketime shortens the
// waits of poll() and friends by the same factor, so a 1 s timer fires every
// 1/speed real seconds and sees exactly 1 s pass on the wall clock. The
// program's poll counts and its clock readings then agree, as they do in
// real life (15 polls are 15 s of its clock). Keeping the monotonic clock
// real (FAKETIME_DONT_FAKE_MONOTONIC) would leave the timers at real pace
// while the wall clock ran ahead, so each poll would see `speed` seconds go
// by.
struct ShiftedClock {
    // "@yyyy-MM-dd HH:mm:ss" (the clock starts there when the program
    // starts) or an offset such as "+0".
    QString start = QStringLiteral("+0");
    int speed = 1;

    // A clock that starts at `localDateTime` ("yyyy-MM-dd HH:mm:ss").
    static ShiftedClock At(const QString& localDateTime, int speed = 1);
    // The real date and time, running `speed` times faster.
    static ShiftedClock Faster(int speed);

    // The value of FAKETIME.
    QString Setting() const;
    // Seconds that pass on this clock while `realMilliseconds` pass for real.
    double Seconds(qint64 realMilliseconds) const { return double(realMilliseconds) * speed / 1000.0; }
};

} // namespace e2e
