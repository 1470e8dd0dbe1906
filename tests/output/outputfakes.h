#pragma once

#include "core/textsource.h"
#include "platform/printer.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <vector>

// A printer that takes every job and keeps what it was handed: the path, the copies, the title
// and the file's bytes at the moment of printing.
class FakePrinter : public kevo::Printer
{
public:
    struct Job
    {
        QString path;
        int copies;
        QString title;
        QByteArray bytes;
    };

    kevo::PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) override
    {
        QFile f(pdfPath);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        jobs.push_back({pdfPath, copies, title, bytes});
        kevo::PrintOutcome out;
        out.accepted = accept;
        out.jobId = accept ? int(jobs.size()) : 0;
        if (!accept)
            out.message = refusal;
        return out;
    }

    bool accept = true;
    QString refusal;
    std::vector<Job> jobs;
};

// Texts by "section/key"; a key that is absent gives the default, as the language file does.
class MapTextSource : public kevo::TextSource
{
public:
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        const auto it = values.constFind(section + QLatin1Char('/') + key);
        return it == values.constEnd() ? defaultValue : *it;
    }

    QHash<QString, QString> values;
};
