#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kevo {

// The workstation's 8-bit code page (Windows: the ANSI code page; elsewhere the locale's
// character set when it is an 8-bit one such as CP1251 or KOI8-R, else UTF-8). Characters the
// code page lacks become "?". The code page is determined once, after setlocale(LC_ALL, "").
QString ansiCodePageName();
QString fromAnsi(QByteArrayView bytes);
QByteArray toAnsi(QStringView text);

// Bytes of a named 8-bit code page ("windows-1251"), whatever the workstation's: for files
// written on another workstation. Empty when the name is no 8-bit code page ICU knows.
QString fromCodePage(const QByteArray& name, QByteArrayView bytes);

// For tests: use this code page name instead of the locale's (empty: back to the locale's).
void setAnsiCodePageOverride(const QString& name);

} // namespace kevo
