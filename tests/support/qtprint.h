#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Qt texts in GoogleTest's failure reports. Included in every test file by the build, so that
// all of them print texts the same way.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
