// A failed file operation is told in the language file's words for its cause, then the system's
// own text: the words of the installed language file, for real failures of this machine.

#include "localisation/languagefile.h"
#include "localisation/systemerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace kevo;

namespace {

// The language file is read on the first call and shared by both tests after that. It is the one
// in the source tree, so a new wording in lang.ini can make the rows below fail.
const LanguageFile& shippedTexts()
{
    static const LanguageFile file(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    return file;
}

} // namespace

TEST(SystemError, EachCommonCauseHasItsWordsInBothLanguagesAndTheTechnicalTextFollows)
{
    struct Row
    {
        int number;
        SystemErrorKind kind;
        const char* kz;
        const char* ru;
    };
    // EACCES and EPERM share one kind, as do ENOENT and ENOTDIR, so the words depend on the kind
    // and not on the number. EIO stands for a cause without words of its own and falls to Other.
    for (const Row& row :
         {Row{EACCES, SystemErrorKind::NoPermission, "қол жеткізу құқығы жоқ", "нет прав доступа"},
          Row{EPERM, SystemErrorKind::NoPermission, "қол жеткізу құқығы жоқ", "нет прав доступа"},
          Row{ENOSPC, SystemErrorKind::DiskFull, "диск толып қалды", "диск заполнен"},
          Row{ENOENT, SystemErrorKind::NotFound, "табылмады", "не найдены"},
          Row{ENOTDIR, SystemErrorKind::NotFound, "табылмады", "не найдены"},
          Row{EROFS, SystemErrorKind::ReadOnly, "тек оқуға арналған", "только для чтения"},
          Row{EIO, SystemErrorKind::Other, "жүйе қатесі", "ошибка системы"}}) {
        // As the journal and Qt's file classes report it: a step and a path before the system's text.
        const QString technical =
            QStringLiteral("create /srv/kevo/journal/x.journal: ") + qt_error_string(row.number);
        SCOPED_TRACE(technical.toStdString());
        EXPECT_EQ(systemErrorKind(row.number), row.kind);
        // The kind must also be found from the text alone, with a step and a path in front of the
        // system's words. Both texts come from qt_error_string in the same process, so they agree
        // in any locale.
        EXPECT_EQ(systemErrorKind(technical), row.kind);
        for (const char* language : {"kz", "ru"}) {
            const QString shown = systemErrorText(&shippedTexts(), QLatin1String(language), technical);
            // With an empty default, a key missing from the language file gives empty words, and
            // the ASSERT below names that key.
            const QString words =
                shippedTexts().ReadString(QLatin1String(language), systemErrorKey(row.kind), {});
            ASSERT_FALSE(words.isEmpty()) << language << " " << systemErrorKey(row.kind).toStdString();
            EXPECT_EQ(shown, words + " (" + technical + ")");
            // The row holds just a part of the words, because the file's text may go on with
            // advice, as it does for a full disk. Comparing with QLatin1String compares
            // characters, not pointers.
            EXPECT_TRUE(shown.contains(QString::fromUtf8(language == QLatin1String("kz") ? row.kz : row.ru)))
                << shown.toStdString();
        }
    }
    // Without a language file the built-in Russian words; nothing to tell, nothing told.
    EXPECT_EQ(systemErrorText(nullptr, "kz", qt_error_string(ENOSPC)),
              "диск заполнен — освободите место на диске (" + qt_error_string(ENOSPC) + ")");
    EXPECT_EQ(systemErrorText(&shippedTexts(), "ru", QString()), QString());
}

TEST(SystemError, RealFailuresOfThisMachineAreNamedByTheirCause)
{
    {
        SCOPED_TRACE("a write to a full disk");
        QFile full(QStringLiteral("/dev/full"));
        // /dev/full can be opened, but writes to it fail with ENOSPC. Without Unbuffered, QFile
        // would keep the five bytes in its buffer and write() would report success.
        ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_EQ(full.write("sheet"), -1);
        EXPECT_EQ(systemErrorKind(full), SystemErrorKind::DiskFull);
        EXPECT_TRUE(
            systemErrorText(&shippedTexts(), "ru", full).startsWith("диск заполнен — освободите место"))
            << systemErrorText(&shippedTexts(), "ru", full).toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        SCOPED_TRACE("a file in a folder that is not there");
        // QFile does not create parent folders, so the open fails with ENOENT.
        QFile missing(dir.filePath(QStringLiteral("no-such-folder/sheet.pdf")));
        EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
        EXPECT_EQ(systemErrorKind(missing), SystemErrorKind::NotFound) << missing.errorString().toStdString();
    }
    {
        SCOPED_TRACE("a folder without the right to write");
        // The super-user writes anywhere: the write is tried as user nobody then.
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const bool root = geteuid() == 0;
        // Only the effective user changes; the real one stays root, which is what lets seteuid(0)
        // succeed below. ReadOther and ExeOther let nobody enter the folder, so the missing write
        // right is what stops the open.
        if (root && seteuid(65534) != 0)
            GTEST_SKIP() << "cannot act as user nobody to make the folder unwritable";
        QFile denied(dir.filePath(QStringLiteral("sheet.pdf")));
        const bool opened = denied.open(QIODevice::WriteOnly);
        // Root has to be back before the permissions are restored, since nobody does not own the
        // folder and could not change them.
        if (root) {
            ASSERT_EQ(seteuid(0), 0);
        }
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_FALSE(opened);
        EXPECT_EQ(systemErrorKind(denied), SystemErrorKind::NoPermission)
            << denied.errorString().toStdString();
        EXPECT_TRUE(systemErrorText(&shippedTexts(), "kz", denied).startsWith("қол жеткізу құқығы жоқ"));
    }
}
