// kevo-bank import and export as an office uses them: a Word document of questions becomes a
// bank source that kevo-bank encode takes and check passes; the preview speaks the office's
// language and names each problem at its place; a file that cannot be read writes nothing.

#include "toolrunner.h"

#include <QTemporaryDir>

namespace kevo::test {
namespace {

QString fixture(const char* name)
{
    return QStringLiteral(KEVO_SOURCE_DIR "/tests/exchange/data/") + QLatin1String(name);
}

TEST(KevoBankImport, AWordDocumentBecomesABankSourceThatMakesATest)
{
    QTemporaryDir dir;
    const QString bank = QStringLiteral(KEVO_BIN_DIR "/subdivision/ru/konst.tst");
    const QString source = dir.filePath(QStringLiteral("konst.txt"));
    // The document's first question is already in the sample bank: found, marked, left out.
    const ToolRun run = runTool({QStringLiteral("import"), fixture("libreoffice.docx"), QStringLiteral("--bank"), bank,
                                 QStringLiteral("--out"), source});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.outText().contains(QStringLiteral("абзац 18: не принят: не отмечен правильный ответ")))
        << run.outText().toStdString();
    EXPECT_TRUE(run.outText().contains(QStringLiteral("абзац 14: взят: текст на другом языке (казахский)")))
        << run.outText().toStdString();
    EXPECT_TRUE(run.outText().contains(QStringLiteral("абзац 1: не взят: повтор: этот вопрос уже есть в банке")))
        << run.outText().toStdString();

    const QString encoded = dir.filePath(QStringLiteral("konst.tst"));
    const ToolRun encode = runTool({QStringLiteral("encode"), source, encoded});
    ASSERT_EQ(encode.code, 0) << encode.errText().toStdString();
    const ToolRun check = runTool({QStringLiteral("check"), encoded});
    EXPECT_EQ(check.code, 0) << check.outText().toStdString();
    const QString decoded = runTool({QStringLiteral("decode"), encoded}).outText();
    EXPECT_TRUE(decoded.contains(QStringLiteral("Что изображено на гербе?\n+шанырак\n-орёл\n\\/")))
        << decoded.toStdString();
}

TEST(KevoBankImport, SpeaksTheOfficesLanguageAndWritesNothingWhenTheFileCannotBeRead)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("lang")));
    QFile::copy(QStringLiteral(KEVO_BIN_DIR "/lang/lang.ini"), dir.filePath(QStringLiteral("lang/lang.ini")));
    writeBytes(dir.filePath(QStringLiteral("kevo.ini")), "[office]\nlanguage=kz\n");
    const QString lang = dir.filePath(QStringLiteral("lang/lang.ini"));

    const ToolRun kazakh = runTool({QStringLiteral("import"), fixture("aiken-cyrillic.txt"), QStringLiteral("--subject"),
                                    QStringLiteral("konst"), QStringLiteral("--lang"), lang});
    ASSERT_EQ(kazakh.code, 0) << kazakh.errText().toStdString();
    EXPECT_TRUE(kazakh.outText().contains(QStringLiteral("20-жол: қабылданбады: жауап саны 6")))
        << kazakh.outText().toStdString();

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QByteArray damaged = readBytes(fixture("libreoffice.docx"));
    damaged.truncate(damaged.size() / 2);
    const QString damagedPath = dir.filePath(QStringLiteral("damaged.docx"));
    writeBytes(damagedPath, damaged);
    const ToolRun refused = runTool({QStringLiteral("import"), damagedPath, QStringLiteral("--subject"),
                                     QStringLiteral("konst"), QStringLiteral("--out"), out, QStringLiteral("--lang"), lang});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.errText().contains(QStringLiteral("Office құжаты емес"))) << refused.errText().toStdString();
    EXPECT_FALSE(QFile::exists(out));

    const ToolRun wrong = runTool({QStringLiteral("import"), fixture("aiken-cyrillic.txt"), QStringLiteral("--subject"),
                                   QStringLiteral("konstitutsiya")});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.errText().contains(QStringLiteral("konst, pravoohr, ovd, korrup, kodeks, logic")))
        << wrong.errText().toStdString();
}

TEST(KevoBankExport, ABankWrittenOutIsReadBackAsTheSameBank)
{
    QTemporaryDir dir;
    const QString bank = QStringLiteral(KEVO_BIN_DIR "/subdivision/kz/ovd.tst");
    for (const char* format : {"docx", "xlsx", "gift", "moodle", "qti"}) {
        SCOPED_TRACE(format);
        const QString file = dir.filePath(QStringLiteral("ovd.") + QLatin1String(format));
        ASSERT_EQ(runTool({QStringLiteral("export"), bank, QStringLiteral("--format"), QLatin1String(format),
                           QStringLiteral("--out"), file})
                      .code,
                  0);
        const QString source = dir.filePath(QStringLiteral("ovd.txt"));
        QFile::remove(source);
        const ToolRun back = runTool({QStringLiteral("import"), file, QStringLiteral("--format"), QLatin1String(format),
                                      QStringLiteral("--subject"), QStringLiteral("ovd"), QStringLiteral("--out"), source});
        ASSERT_EQ(back.code, 0) << back.errText().toStdString();
        EXPECT_EQ(runTool({QStringLiteral("decode"), bank}).out, readBytes(source)) << back.outText().toStdString();
    }
}

} // namespace
} // namespace kevo::test
