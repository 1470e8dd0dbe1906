#pragma once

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
    QString sittingKey; // SURNAME_NAME_PATRONYMIC as the sheet is named (see sittingKey())
    State state = State::Running;

    QString surname;
    QString name;
    QString patronymic;
    QString position;
    QString rankText;
    int rankIndex = -1;
    QString language; // "kz" or "ru"
    QString workstation;
    QString programVersion;
    QDateTime start;
    QDateTime end;
    QString interruptions; // free text; empty when none

    std::array<int, 6> questions{};
    std::array<int, 6> correct{};
    std::array<double, 6> percent{};
    std::array<QString, 6> verdict;
    std::optional<bool> passed; // empty while running, and for rows imported without a rank

    QString sheetFile; // file names inside OutputDir/result and OutputDir/appel
    QString sheetSha256;
    QString protocolFile;
    QString protocolSha256;
    QString journalLastHash; // empty without a journal
    bool imported = false;   // built from an earlier protocol file

    bool operator==(const SittingRow&) const = default;
};

// The register's key of an examinee: the sheet's file name without extension, made by the same
// function that names the sheet and the protocol, so the register and the folder check agree.
QString sittingKey(const QString& surname, const QString& name, const QString& patronymic);

// SHA-256 of a file's bytes in lower-case hexadecimal (a row's sheetSha256, protocolSha256);
// empty when the file cannot be read.
QString fileSha256(const QString& path);

} // namespace kevo
