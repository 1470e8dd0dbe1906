// The signed bank set's version on the journal's start record: read back as written, absent from
// the record of a sitting without one (its journal stays as it always was), empty for a journal
// written before the record carried it.
#include "journalfixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kevo;
using namespace kevo::testing;

TEST(JournalBankSet, TheStartRecordCarriesTheSetsVersionOnlyWhenThereIsOne)
{
    for (const char* version : {"7", ""}) {
        QTemporaryDir dir;
        JournalHeader header = sampleHeader(3);
        header.bankSet = QString::fromLatin1(version);
        JournalWriter writer;
        ASSERT_TRUE(writer.start(dir.path(), header)) << writer.problem().toStdString();
        const JournalContents read = readJournal(writer.path());
        EXPECT_EQ(read.header.bankSet, header.bankSet);
        EXPECT_EQ(fileBytes(writer.path()).contains("\"bankset\""), *version != '\0');
    }
    EXPECT_EQ(readJournal(QStringLiteral(KEVO_TEST_DATA_DIR "/finished.journal")).header.bankSet, QString());
}

} // namespace
