#pragma once

// A private PostgreSQL server for the tests: initdb and pg_ctl in a scratch folder, listening
// only on a Unix socket in that folder. The server refuses to run as root, so under root it runs
// as the user postgres (runuser), which owns the scratch folder.

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/types.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kevo::test {

class PostgresServer
{
public:
    PostgresServer() = default;
    ~PostgresServer() { stop(); }

    // Empty when the server runs; else why it cannot (the test is skipped with it).
    QString start()
    {
        QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& v : versions) {
            if (QFile::exists(lib.filePath(v + QStringLiteral("/bin/initdb")))) {
                m_bin = lib.filePath(v + QStringLiteral("/bin/"));
                break;
            }
        }
        if (m_bin.isEmpty())
            return QStringLiteral("PostgreSQL is not installed (package postgresql)");
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("the Qt PostgreSQL driver is missing (package libqt6sql6-psql)");
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw)
                return QStringLiteral("running as root and there is no user postgres");
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kevo-pg-XXXXXX"));
        if (!m_dir->isValid())
            return QStringLiteral("no scratch folder");
        if (m_uid != uid_t(-1) && ::chown(QFile::encodeName(m_dir->path()).constData(), m_uid, m_gid) != 0)
            return QStringLiteral("cannot hand the scratch folder to postgres");
        QString out;
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                 out))
            return QStringLiteral("initdb failed: ") + out;
        m_initialised = true;
        if (!startAgain())
            return QStringLiteral("pg_ctl start failed: ") + m_lastOutput;
        return {};
    }

    bool startAgain()
    {
        const QString options =
            QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off -p 5432").arg(socketDir());
        m_running = run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                         m_dir->filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"),
                         options, QStringLiteral("start")},
                        m_lastOutput);
        return m_running;
    }

    bool stop()
    {
        if (!m_running)
            return true;
        m_running = !run(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                          QStringLiteral("-w"), QStringLiteral("stop")},
                         m_lastOutput);
        return !m_running;
    }

    QString socketDir() const { return m_dir->path(); }

    // Sends a signal to the server and to every process it started: SIGSTOP makes a server that
    // keeps its connections open and answers nothing, SIGCONT lets it go on.
    bool signalAll(int signal) const
    {
        QFile pidFile(dataDir() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toLong());
        if (postmaster <= 0)
            return false;
        QList<pid_t> pids{postmaster};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.size() > 1 && pid_t(fields[1].toLong()) == postmaster)
                pids << pid_t(entry.toLong());
        }
        bool all = true;
        for (pid_t pid : pids)
            all = ::kill(pid, signal) == 0 && all;
        return all;
    }

    // A new, empty database; its name.
    QString createDatabase()
    {
        const QString name = QStringLiteral("kevo_%1").arg(++m_databases);
        const QString connection = QStringLiteral("kevo-test-admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(socketDir());
            db.setPort(5432);
            db.setUserName(QStringLiteral("postgres"));
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("CREATE DATABASE ") + name); // a name made here, not typed
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return name;
    }

    // The language file's section naming this server's database.
    QString registerSection(const QString& database) const
    {
        return QStringLiteral("[register]\nhost=%1\nport=5432\ndatabase=%2\nuser=postgres\n")
            .arg(socketDir(), database);
    }

private:
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }

    bool run(const QString& tool, QStringList args, QString& output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir->path());
        QString program = m_bin + tool;
        if (m_uid != uid_t(-1)) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        p.start(program, args);
        const bool done = p.waitForFinished(60000);
        output = QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_bin;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_initialised = false;
    bool m_running = false;
    int m_databases = 0;
    QString m_lastOutput;
};

// One server for a whole test suite: started by the first test that needs it (get()), stopped in
// the suite's TearDownTestSuite (stop()). A server that cannot start is tried once per suite.
class SuiteServer
{
public:
    // The running server, or nullptr with why in problem() (the test skips with it).
    PostgresServer* get()
    {
        if (!m_server && m_problem.isEmpty()) {
            m_server = std::make_unique<PostgresServer>();
            m_problem = m_server->start();
        }
        return m_problem.isEmpty() ? m_server.get() : nullptr;
    }
    const QString& problem() const { return m_problem; }
    PostgresServer* operator->() const { return m_server.get(); }
    void stop()
    {
        m_server.reset();
        m_problem.clear();
    }

private:
    std::unique_ptr<PostgresServer> m_server;
    QString m_problem;
};

} // namespace kevo::test
