/*
 * Collects the paths and settings of one installation into a plain value and derives further paths
 * from it. Installation::read depends on its order: the two file paths come first, the settings
 * are opened from them, and the output folder must be known before the register's settings are
 * read. ClaimPatience::fromText turns one setting's text into a bounded number of seconds.
 */
#include "sitting/installation.h"

#include "journal/journalrecords.h"
#include "localisation/sitefile.h"
#include "output/outputdir.h"
#include "platform/installlayout.h"
#include "platform/paths.h"

#include <algorithm>

namespace kevo {

// Examples: empty text gives 10 seconds, "15" gives 15, both with written left empty; "1" gives 2
// and "300" gives 120, with the text kept in written.
ClaimPatience ClaimPatience::fromText(const QString& text)
{
    ClaimPatience patience;
    const QString value = text.trimmed();
    if (value.isEmpty())
        return patience;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    // Text such as "1.5", or digits too long for 64 bits, fails the conversion and leaves the
    // default.
    if (!number) {
        patience.written = value;
        return patience;
    }
    patience.taken = std::clamp(std::chrono::seconds(seconds), least, most);
    if (patience.taken.count() != seconds)
        patience.written = value;
    return patience;
}

Installation Installation::read(const QString& programFolder)
{
    Installation installation;
    installation.programFolder = programFolder;
    // The kevo:: is needed: inside the class the member of the same name hides the free function.
    installation.languageFilePath = kevo::languageFilePath(programFolder);
    installation.siteFilePath = kevo::siteFilePath(programFolder);
    const SiteSettings settings(installation.languageFilePath, installation.siteFilePath);
    installation.outputDir = OutputDir(settings);
    installation.registerSettings = RegisterSettings::fromLanguageFile(settings, installation.outputDir);
    installation.claimPatience = ClaimPatience::fromText(
        settings.ReadString(QStringLiteral("register"), QStringLiteral("claim_patience"), QString()));
    const QString banks = QStringLiteral("banks");
    installation.bankSet.publicKey =
        settings.ReadString(banks, QStringLiteral("publickey"), QString()).trimmed();
    const QString required =
        settings.ReadString(banks, QStringLiteral("required"), QString()).trimmed().toLower();
    // Case and outer spaces are already gone, so " Yes " counts; a missing key or another word
    // leaves the set not required.
    installation.bankSet.required = required == QLatin1String("yes") || required == QLatin1String("1") ||
                                    required == QLatin1String("true");
    return installation;
}

QString Installation::journalFolder() const
{
    return kevo::journalFolder(outputDir);
}

QString Installation::registerQueueFolder() const
{
    return joinPath(outputDir, layout::registerQueue());
}

} // namespace kevo

namespace kevo {

QString Installation::subdivisionFolder() const
{
    return joinPath(programFolder, QStringLiteral("subdivision"));
}

QString Installation::bankSetSeenFile() const
{
    return joinPath(outputDir, QStringLiteral("bankset-seen.txt"));
}

} // namespace kevo
