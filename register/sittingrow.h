#pragma once

#include "core/category.h"
#include "core/examinee.h"
#include "register/sittinganswers.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace kevo {

// One sitting as the register keeps it. Arrays are in test order (konst, pravoohr, ovd, korrup,
// kodeks, logic); logic has no verdict.
struct SittingRow
{
    enum class State { Running, Finished };

    QString sittingId;  // unique per sitting; made by beginSitting when empty
    QString sittingKey; // SURNAME_NAME_PATRONYMIC as the sheet is named, uncut (see sittingKey())
    State state = State::Running;

    Examinee examinee;
    QString language; // "kz" or "ru"
    QString workstation;
    QString programVersion;
    QDateTime start;
    QDateTime end;
    QString interruptions; // free text; empty when none

    std::array<int, subjectCount> questions{};
    std::array<int, subjectCount> correct{};
    std::array<double, subjectCount> percent{};
    std::array<QString, subjectCount> verdict;
    std::optional<bool> passed; // empty while running, and for rows imported without a rank

    QString sheetFile; // file names inside OutputDir/result and OutputDir/appel
    QString sheetSha256;
    QString protocolFile;
    QString protocolSha256;
    QString journalLastHash; // empty without a journal
    bool imported = false;   // built from an earlier protocol file
    QString bankSet;         // the office's signed bank set's version; empty: none (and older rows)
    QList<SittingAnswer> answers; // a finished sitting's answers, in test order; empty when unknown

    bool operator==(const SittingRow&) const = default;
};

// The register's key of an examinee: the sheet's file name without extension, made safe and
// upper-cased by the same rules that name the sheet and the protocol, so the register and the
// folder check agree; but no part is cut to a file name's length, so two long names that begin
// alike are two people to the register.
QString sittingKey(const QString& surname, const QString& name, const QString& patronymic);
QString sittingKey(const Examinee& examinee);

// SHA-256 of a file's bytes in lower-case hexadecimal (a row's sheetSha256, protocolSha256);
// empty when the file cannot be read.
QString fileSha256(const QString& path);

} // namespace kevo
