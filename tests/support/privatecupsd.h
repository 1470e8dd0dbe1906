#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <set>
#include <vector>

// A private CUPS scheduler for tests: its own configuration, spool, logs and a Unix socket in a
// scratch folder, queues made with lpadmin on the cups-pdf backend. While it runs, this process
// prints to it (CUPS_SERVER, and no PRINTER, LPDEST or lpoptions of the machine's own). Needs
// root (cups-pdf runs only as root) and the cups and printer-driver-cups-pdf packages.
class PrivateCupsd
{
public:
    PrivateCupsd() = default;
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts the scheduler; false, with the reason, when it cannot run on this machine.
    bool start(QString* reason);
    // Stops it, removes the PDF files cups-pdf wrote for its jobs, restores the environment.
    void stop();

    QString socketPath() const;

    // A cups-pdf queue, enabled and accepting jobs; not the default.
    bool addPdfQueue(const QString& name, QString* error);
    bool removeQueue(const QString& name);
    bool makeDefault(const QString& name, QString* error);
    // The queue refuses new jobs (cupsreject).
    bool rejectJobs(const QString& name, QString* error);
    // The queue is stopped (cupsdisable).
    bool stopQueue(const QString& name, QString* error);

    struct Job
    {
        int id = 0;
        QString name;
        QString printer;
        int state = 0; // IPP job-state: 3 pending ... 7 cancelled, 8 aborted, 9 completed
        int copies = 1;
    };
    // Every job the scheduler knows, finished ones included.
    std::vector<Job> jobs() const;
    // Waits until the job has finished (completed, cancelled or aborted) or the time is up.
    std::optional<Job> waitUntilFinished(int id, int seconds) const;

    // The end of the scheduler's error log, for failure reports.
    QString logTail() const;

private:
    bool run(const QString& program, const QStringList& arguments, QString* error) const;

    QTemporaryDir m_dir{QStringLiteral("/tmp/kevo-cupsd-XXXXXX")};
    QProcess m_cupsd;
    QString m_ppd;
    QString m_cupsPdfHome;
    bool m_cupsPdfHomeExisted = false;
    QDateTime m_started;
    std::map<QByteArray, std::optional<QByteArray>> m_savedEnv;
    bool m_running = false;
    mutable std::set<int> m_seenJobs; // ids of every job seen, to remove cups-pdf's files at the end
};
