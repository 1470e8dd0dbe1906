/*
 * Builds a ready sitting for the journal tests and moves raw bytes to and from files, so that a
 * test can write a journal, damage its bytes and read it again.
 */
#pragma once

#include "journal/journalreader.h"
#include "journal/journalwriter.h"

#include <QFile>
#include <QString>

namespace kevo::testing {

// A sitting of 70 (or `questions`) questions of five answers, the right one in slot
// 2 + (question % 5).
inline JournalHeader sampleHeader(int questions = 70)
{
    JournalHeader h;
    h.programVersion = programVersion();
    h.workstation = workstationName();
    h.sittingId = QStringLiteral("0f6d2c1e-8a4b-4c55-9d3e-2b7a9c1f4e60");
    h.examinee = {QStringLiteral("ӘБІЛҚАЙЫРОВ"), QStringLiteral("ҮМІТ"), QStringLiteral("ҒАЛЫМҰЛЫ"),
                  QStringLiteral("АҒА ИНСПЕКТОР"), QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ"), 7};
    h.language = QStringLiteral("kz");
    h.startTime = QDateTime::fromString(QStringLiteral("2026-03-02T09:15:30.250Z"), Qt::ISODateWithMs);
    h.startTimeText = QStringLiteral("14:15:30");
    for (int q = 0; q < questions; ++q) {
        // The question text holds quotes, a tab and a backslash so that escaping in the file is
        // put to the test.
        QStringList block{QStringLiteral("[konst] %1").arg(q),
                          QStringLiteral("Сұрақ %1: \"дұрыс\" жауап қайсы?\tЖол\\соңы").arg(q + 1)};
        // Question 7 gives 7 % 5 = 2, so the third answer, at block index 4, gets the plus.
        for (int a = 0; a < 5; ++a)
            block << (a == q % 5 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral("Жауап %1").arg(a + 1);
        block << QStringLiteral("\\/");
        h.questions.append(block);
    }
    return h;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace kevo::testing
