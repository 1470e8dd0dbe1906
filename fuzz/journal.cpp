// A journal as outside input: any bytes are read back as a sitting. The reading must end, and
// what it gives must hang together: the trusted records end where the chain breaks, the whole
// lines end in a line end, answers name questions of the test at most once, the question on
// screen is one of the test.

#include "journal/journalreader.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "journal: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kevo::JournalContents c = kevo::readJournalBytes(bytes);
    require(c.wholeLinesBytes >= 0 && c.wholeLinesBytes <= bytes.size(), "whole lines beyond the bytes");
    require(c.wholeLinesBytes == 0 || bytes[c.wholeLinesBytes - 1] == '\n', "whole lines without a line end");
    require(c.tornLastLine == (c.wholeLinesBytes < bytes.size()), "torn line not told");
    require(c.lineCount == bytes.left(c.wholeLinesBytes).count('\n'), "line count");
    require(c.validRecords <= c.lineCount, "more records than lines");
    require(c.chainBreakLine == 0 ? c.validRecords == c.lineCount : c.chainBreakLine == c.validRecords + 1,
            "chain break and trusted records disagree");
    require(c.hasHeader == (c.validRecords > 0), "start record and trusted records disagree");
    const int n = int(c.header.questions.size());
    QSet<int> answered;
    for (const kevo::JournalAnswer& a : c.answers) {
        require(a.question >= 0 && a.question < n, "answer outside the test");
        require(!answered.contains(a.question), "question answered twice");
        require(a.slot >= 1 && a.slot + 1 < c.header.questions[a.question].size(), "slot outside the block");
        answered.insert(a.question);
    }
    require(!c.hasHeader || (c.currentQuestion >= 0 && c.currentQuestion < n),
            "question on screen outside the test");
    require(!c.canResume() || c.chainBreakLine == 0, "resumable with a broken chain");
    require(!c.resultsMade || c.finished, "results made without an end");
    require(!c.resultsPending() || !c.canResume(), "an ended sitting resumable");
    return 0;
}
