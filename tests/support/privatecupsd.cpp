/*
 * Runs a throwaway CUPS scheduler as a child process and points this process's CUPS calls at it.
 * start checks the tools, writes the configuration into the scratch folder, waits for the socket
 * and only then swaps the environment variables, which stop later puts back. The queue methods go
 * through run and the CUPS command-line tools, while jobs asks the scheduler over IPP. Job ids
 * that jobs sees are remembered, because stop deletes only PDF files that carry such an id. start
 * must succeed before queues are added, since it also finds the PPD they use.
 */
#include "privatecupsd.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QStringList kSbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};

// PATH is searched first; the fixed folders are a second try, as a PATH may leave out the sbin
// folders.
QString findTool(const char* name)
{
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QString::fromLatin1(name), kSbin);
    return path;
}

// Returns the first PPD that exists, so the order of the list is the order of preference; empty
// when there is none.
QString findCupsPdfPpd()
{
    for (const char* p :
         {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd",
          "/usr/share/cups/model/CUPS-PDF_opt.ppd", "/usr/share/cups/model/CUPS-PDF.ppd"}) {
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    }
    return {};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure too, since write returns the number of bytes it took.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

PrivateCupsd::~PrivateCupsd()
{
    stop();
}

QString PrivateCupsd::socketPath() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

// A check that fails puts its message in reason, which must not be null, and returns before
// m_running is set, so a later stop does nothing.
bool PrivateCupsd::start(QString* reason)
{
    if (geteuid() != 0) {
        *reason = QStringLiteral("the private cupsd with its cups-pdf queue needs root");
        return false;
    }
    const QString cupsd = findTool("cupsd");
    if (cupsd.isEmpty() || findTool("lpadmin").isEmpty() || findTool("cupsreject").isEmpty() ||
        findTool("cupsdisable").isEmpty()) {
        *reason = QStringLiteral("cupsd, lpadmin, cupsreject or cupsdisable is not installed (packages cups, "
                                 "cups-client)");
        return false;
    }
    m_ppd = findCupsPdfPpd();
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")) || m_ppd.isEmpty()) {
        *reason = QStringLiteral(
            "the cups-pdf backend or its PPD is not installed (package printer-driver-cups-pdf)");
        return false;
    }
    if (!m_dir.isValid()) {
        *reason = QStringLiteral("no scratch folder for cupsd");
        return false;
    }

    const QString root = m_dir.path();
    for (const char* sub : {"spool/tmp", "cache", "state", "log", "ppd", "ssl", "client"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // The spool must be reachable by the filters, which run as the scheduler's user "lp".
    QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
    const QByteArray r = root.toUtf8();
    // The && chain stops at the first file that cannot be written. Spool, cache, state and logs
    // all point below root, which keeps them apart from those of the machine's own scheduler.
    const bool written =
        writeFile(root + QStringLiteral("/cupsd.conf"),
                  "Listen " + socketPath().toUtf8() +
                      "\n"
                      "LogLevel info\n"
                      "Browsing Off\n"
                      "WebInterface No\n"
                      "DefaultAuthType None\n"
                      "PreserveJobHistory Yes\n"
                      "Printcap " +
                      r +
                      "/printcap\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  JobPrivateValues none\n  <Limit All>\n    Order deny,allow\n  "
                      "</Limit>\n</Policy>\n") &&
        writeFile(root + QStringLiteral("/cups-files.conf"),
                  "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r +
                      "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nErrorLog " + r +
                      "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                      "/log/page_log\nServerKeychain " + r +
                      "/ssl\nSandboxing Relaxed\nSystemGroup root\n") &&
        writeFile(root + QStringLiteral("/client/client.conf"), "ServerName " + socketPath().toUtf8() + "\n");
    if (!written) {
        *reason = QStringLiteral("cannot write the cupsd configuration");
        return false;
    }

    // cups-pdf writes to the PDF folder in the job owner's home; what this run adds there is removed.
    if (const passwd* pw = getpwuid(geteuid()))
        m_cupsPdfHome = QString::fromLocal8Bit(pw->pw_dir) + QStringLiteral("/PDF");
    // Noted before any job runs, so that stop can tell a folder made during this run from one that
    // was there already.
    m_cupsPdfHomeExisted = QFileInfo(m_cupsPdfHome).isDir();
    // Two seconds of slack: a start at 12:00:10 is kept as 12:00:08, so a file stamped slightly
    // early still counts as made by this run.
    m_started = QDateTime::currentDateTime().addSecs(-2);

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as the child of m_cupsd. If it detached, state() and
    // terminate() would no longer reach the scheduler.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                          QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(10000)) {
        *reason = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // The socket appears some time after the process starts, so look for it every 50 ms for up to
    // 15 seconds, and give up early if cupsd exits.
    while (!QFileInfo::exists(socketPath()) && timer.elapsed() < 15000 &&
           m_cupsd.state() == QProcess::Running)
        QThread::msleep(50);
    if (!QFileInfo::exists(socketPath())) {
        *reason = QStringLiteral("cupsd did not open its socket: ") +
                  QString::fromLocal8Bit(m_cupsd.readAll()) + logTail();
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
        return false;
    }
    m_running = true;

    // nullopt records that a variable was not set, which differs from set but empty; stop uses it
    // to choose between qunsetenv and qputenv.
    const auto save = [this](const char* name, const std::optional<QByteArray>& value) {
        m_savedEnv[name] =
            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    save("CUPS_SERVER", socketPath().toUtf8());
    save("CUPS_SERVERROOT", (root + QStringLiteral("/client")).toUtf8());
    save("HOME", (root + QStringLiteral("/client")).toUtf8());
    save("PRINTER", std::nullopt);
    save("LPDEST", std::nullopt);
    // libcups may already have settled on a server earlier in this process, so it is told directly
    // as well as through CUPS_SERVER.
    cupsSetServer(socketPath().toUtf8().constData());
    return true;
}

void PrivateCupsd::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop.
    if (!m_running)
        return;
    // Asked while the scheduler still answers: the ids of jobs not seen so far must be in
    // m_seenJobs before the files are removed below.
    jobs();
    m_running = false;
    m_cupsd.terminate();
    // terminate asks for an orderly exit; kill follows only when ten seconds are not enough.
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
    for (const auto& [name, value] : m_savedEnv) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    m_savedEnv.clear();
    // A null name drops the override, so libcups works out the server afresh, by now from the
    // restored environment.
    cupsSetServer(nullptr);

    for (const QString& folder : {m_cupsPdfHome, QStringLiteral("/var/spool/cups-pdf/ANONYMOUS")}) {
        if (folder.isEmpty())
            continue;
        for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
            const QFileInfo f(it.next());
            // Another scheduler may have used the same job ids, so a matching id is not enough:
            // the file must also be no older than m_started.
            if (f.lastModified() < m_started)
                continue;
            for (int id : m_seenJobs) {
                // Matching from "-job_" on keeps ids apart: 12 fits a name ending in -job_12.pdf
                // but not one ending in -job_112.pdf.
                if (f.fileName().endsWith(QStringLiteral("-job_%1.pdf").arg(id)))
                    QFile::remove(f.filePath());
            }
        }
    }
    // rmdir removes only an empty folder, so it stays if it still holds other files.
    if (!m_cupsPdfHome.isEmpty() && !m_cupsPdfHomeExisted)
        QDir().rmdir(m_cupsPdfHome);
}

// The tool's error output is merged into its normal output so that error can quote both. error may
// be null when the caller does not want the text, and a tool that takes longer than 30 seconds
// counts as failed.
bool PrivateCupsd::run(const QString& program, const QStringList& arguments, QString* error) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(findTool(program.toLatin1().constData()), arguments);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(p.readAll()) + p.errorString();
    return ok;
}

bool PrivateCupsd::addPdfQueue(const QString& name, QString* error)
{
    // Placed after -p, -E enables the queue and makes it accept jobs; before it, lpadmin would
    // take -E as a request for encryption.
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-h"), socketPath(), QStringLiteral("-p"), name, QStringLiteral("-E"),
                QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), m_ppd},
               error);
}

bool PrivateCupsd::removeQueue(const QString& name)
{
    jobs(); // a removed queue takes its jobs with it
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socketPath(), QStringLiteral("-x"), name},
               nullptr);
}

bool PrivateCupsd::makeDefault(const QString& name, QString* error)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socketPath(), QStringLiteral("-d"), name},
               error);
}

bool PrivateCupsd::rejectJobs(const QString& name, QString* error)
{
    return run(QStringLiteral("cupsreject"),
               {QStringLiteral("-h"), socketPath(), QStringLiteral("-r"),
                QStringLiteral("closed for the test"), name},
               error);
}

bool PrivateCupsd::stopQueue(const QString& name, QString* error)
{
    return run(QStringLiteral("cupsdisable"),
               {QStringLiteral("-h"), socketPath(), QStringLiteral("-r"), QStringLiteral("paper jam"), name},
               error);
}

// A scheduler that cannot be reached gives the same empty list as one without jobs. Although
// const, each call adds the ids it finds to the mutable m_seenJobs.
std::vector<PrivateCupsd::Job> PrivateCupsd::jobs() const
{
    std::vector<Job> out;
    // A host that begins with a slash is taken as a Unix socket path, so the port plays no part.
    // The attempt ends after 10 seconds.
    http_t* http = httpConnect2(socketPath().toUtf8().constData(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
    if (!http)
        return out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    // Without "all" the scheduler would list only unfinished jobs, and waitUntilFinished would
    // miss the one it waits for.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const char* const wanted[] = {"job-id", "job-name", "job-state", "copies", "job-printer-uri"};
    // The 5 must match the number of names in wanted.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
    // cupsDoRequest frees the request, so only the response is deleted below.
    ipp_t* response = cupsDoRequest(http, request, "/");
    Job job;
    // Closes the job being collected. An id of 0 means that no job-id was read, as with the
    // operation attributes at the start of the response, so nothing is stored. The reset keeps one
    // job's values from leaking into the next.
    const auto flush = [&]() {
        if (job.id > 0) {
            out.push_back(job);
            m_seenJobs.insert(job.id);
        }
        job = Job();
    };
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a;
         a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        // An attribute without a name separates two groups, and each job comes as a group of its
        // own.
        if (!name) {
            flush();
            continue;
        }
        // Attributes can come in any order, as each only fills its field of job. For the printer,
        // the last part of the URI is kept: one ending in /printers/office gives "office".
        const QByteArray n(name);
        if (n == "job-id")
            job.id = ippGetInteger(a, 0);
        else if (n == "job-name")
            job.name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (n == "job-state")
            job.state = ippGetInteger(a, 0);
        else if (n == "copies")
            job.copies = ippGetInteger(a, 0);
        else if (n == "job-printer-uri")
            job.printer = QString::fromUtf8(ippGetString(a, 0, nullptr)).section(QLatin1Char('/'), -1);
    }
    // The last job need not have a separator after it, so it is stored here.
    flush();
    ippDelete(response);
    httpClose(http);
    return out;
}

// Asks for the whole job list about every 100 ms. An id the scheduler does not know uses up the
// full time and gives nullopt; with 0 seconds the list is not read at all.
std::optional<PrivateCupsd::Job> PrivateCupsd::waitUntilFinished(int id, int seconds) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        for (const Job& j : jobs()) {
            // The final states have the highest IPP numbers, so 7, 8 and 9 pass while 5,
            // processing, does not.
            if (j.id == id && j.state >= IPP_JSTATE_CANCELED)
                return j;
        }
        QThread::msleep(100);
    }
    return std::nullopt;
}

QString PrivateCupsd::logTail() const
{
    QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // The last 2000 bytes are taken without regard to line ends, so the first line may be cut.
    return QString::fromLocal8Bit(all.right(2000));
}
