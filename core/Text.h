#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Text the way the program's 8-bit files hold it: the Windows-1252 code page
// (the names of states and operators carry accented letters), and fields with
// blanks and control characters around them.

// One byte of the code page as a character. The five bytes the code page
// leaves undefined map to the C1 control characters of the same value, as
// Windows itself maps them.
QChar FromCp1252(unsigned char byte);
// One character as a byte of the code page; a character the code page cannot
// hold becomes '?', as an ANSI conversion makes it.
unsigned char ToCp1252(QChar c);

QString FromCp1252(const QByteArray& bytes);
QByteArray ToCp1252(const QString& text);

// `text` without the blanks and control characters (code 32 and below) at
// either end.
QString TrimBlanks(const QString& text);
