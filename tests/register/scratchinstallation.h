#pragma once

// A workstation's installation in a scratch folder for the register's tests, and the register's
// database reached beside the program: statements run straight on it, an older schema made of it.

#include "localisation/languagefile.h"
#include "register/sittingregister.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kevo::test {

enum class Backend { SQLite, PostgreSQL };

// A workstation's installation in a scratch folder: a language file and an output folder. The
// language file names the output folder out/ (not made here) and holds the register section given;
// without one the register is the SQLite file in the output folder.
struct Installation
{
    QTemporaryDir dir;
    QString outputDir;
    QString langPath;

    explicit Installation(const QString& registerSection = {})
    {
        outputDir = dir.filePath(QStringLiteral("out/"));
        langPath = dir.filePath(QStringLiteral("lang.ini"));
        QFile f(langPath);
        f.open(QIODevice::WriteOnly);
        f.write(("[dir]\ndir=" + outputDir + "\n" + registerSection).toUtf8());
    }
    std::unique_ptr<SittingRegister> open() const
    {
        return SittingRegister::open(LanguageFile(langPath), outputDir);
    }
    RegisterSettings settings() const
    {
        return RegisterSettings::fromLanguageFile(LanguageFile(langPath), outputDir);
    }
    QString sqliteFile() const { return outputDir + QStringLiteral("register.sqlite"); }
    QString queueFolder() const { return outputDir + QStringLiteral("register-queue"); }
};

// Runs statements, in order, on the register's database beside the program; the first that fails
// is a fatal failure and the rest are not run (call it under ASSERT_NO_FATAL_FAILURE).
inline void runSql(const RegisterSettings& s, const QStringList& statements)
{
    const QString connection = QStringLiteral("kevo-test-sql");
    [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            s.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connection);
        if (s.postgres) {
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.database);
            db.setUserName(s.user);
        } else {
            db.setDatabaseName(s.sqliteFile);
        }
        ASSERT_TRUE(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        db.close();
    }();
    QSqlDatabase::removeDatabase(connection);
}

// Makes the register's own record of a sitting's last heartbeat `secondsAgo` seconds old by the
// register's clock, as if it had come then: the server's, or for SQLite the reading program's
// (sqliteNow).
inline void heardByRegisterAgo(const RegisterSettings& s, const QString& sittingId, int secondsAgo,
                               const QDateTime& sqliteNow = QDateTime::currentDateTimeUtc())
{
    const QString then = s.postgres
                             ? QStringLiteral("to_char((now() - interval '%1 seconds') AT TIME ZONE 'UTC', "
                                              "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                                   .arg(secondsAgo)
                             : QLatin1Char('\'') +
                                   sqliteNow.toUTC()
                                       .addSecs(-secondsAgo)
                                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) +
                                   QLatin1Char('\'');
    runSql(s, {QStringLiteral("UPDATE sitting_progress SET stored_at = %1 WHERE sitting_id = '%2'")
                   .arg(then, sittingId)});
}

// Takes the register back to an earlier schema version, as an older program left it: the tables
// of the later versions dropped with their rows, its one version stamp set back.
inline void downgradeRegister(const RegisterSettings& s, int version)
{
    QStringList statements;
    if (version < 7) // the office's decisions and the corrected results
        statements << QStringLiteral("DROP TABLE corrected_results") << QStringLiteral("DROP TABLE question_links")
                   << QStringLiteral("DROP TABLE decision_questions")
                   << QStringLiteral("DROP TABLE question_decisions")
                   << QStringLiteral("DROP INDEX sitting_answers_by_question");
    if (version < 2) // the room: the running sittings' progress, the released names
        statements << QStringLiteral("DROP TABLE sitting_progress")
                   << QStringLiteral("DROP TABLE name_releases");
    if (version >= 2 && version < 4) // the register's own time of each heartbeat
        statements << QStringLiteral("ALTER TABLE sitting_progress DROP COLUMN stored_at");
    if (version < 3) // the answers and their running sums
        statements << QStringLiteral("DROP TABLE item_sums") << QStringLiteral("DROP TABLE questions")
                   << QStringLiteral("DROP TABLE sitting_answers");
    if (version < 5) // the double starts
        statements << QStringLiteral("DROP TABLE double_starts");
    if (version < 6) // the bank set of each sitting
        statements << QStringLiteral("ALTER TABLE sittings DROP COLUMN bank_set");
    statements << QStringLiteral("DELETE FROM register_schema")
               << QStringLiteral("INSERT INTO register_schema (version) VALUES (%1)").arg(version);
    runSql(s, statements);
}

} // namespace kevo::test
