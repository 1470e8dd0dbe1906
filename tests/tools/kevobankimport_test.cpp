// kevo-bank import and export as an office uses them: a Word document of questions becomes a
// bank source that kevo-bank encode takes and check passes; the preview speaks the office's
// language and names each problem at its place; a file that cannot be read writes nothing.

#include "toolrunner.h"

#include <QTemporaryDir>

namespace kevo::test {
namespace {

// The name is appended as Latin-1, so fixture names must be plain ASCII. The folder is in the
// source tree, which the tests only read: a changed copy, such as the damaged document below, goes
// into a temporary folder.
QString fixture(const char* name)
{
    return QStringLiteral(KEVO_SOURCE_DIR "/tests/exchange/data/") + QLatin1String(name);
}

TEST(KevoBankImport, AWordDocumentBecomesABankSourceThatMakesATest)
{
    // The folder and all that the runs wrote into it are removed when the test ends, so no output
    // is left for another test to find.
    QTemporaryDir dir;
    // The bank comes from the built installation, not from the source tree. No --subject is passed
    // with it, and the import is still expected to succeed.
    const QString bank = QStringLiteral(KEVO_BIN_DIR "/subdivision/ru/konst.tst");
    const QString source = dir.filePath(QStringLiteral("konst.txt"));
    // The document's first question is already in the sample bank: found, marked, left out.
    const ToolRun run = runTool({QStringLiteral("import"), fixture("libreoffice.docx"), QStringLiteral("--bank"), bank,
                                 QStringLiteral("--out"), source});
    // Fatal, because encode, check and decode all work on what this run wrote; going on would only
    // report their failures in place of the real one.
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    // The report counts paragraphs of the document, so a paragraph added to the fixture above one
    // of these shifts the expected numbers. The three lines cover the three outcomes: refused,
    // taken with a remark, and left out as a repeat.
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
    // The failure text here is standard output, where check reports on the banks; the steps around
    // it print standard error.
    EXPECT_EQ(check.code, 0) << check.outText().toStdString();
    const QString decoded = runTool({QStringLiteral("decode"), encoded}).outText();
    // The expected piece is one unbroken string, so it fixes the order of the answers and their
    // signs too: plus for the right one, minus for the wrong one, then the closing line of a
    // backslash and a slash.
    EXPECT_TRUE(decoded.contains(QStringLiteral("Что изображено на гербе?\n+шанырак\n-орёл\n\\/")))
        << decoded.toStdString();
}

TEST(KevoBankImport, SpeaksTheOfficesLanguageAndWritesNothingWhenTheFileCannotBeRead)
{
    QTemporaryDir dir;
    // QFile::copy makes no folders, so lang must exist before the language file is copied into it.
    QDir().mkpath(dir.filePath(QStringLiteral("lang")));
    QFile::copy(QStringLiteral(KEVO_BIN_DIR "/lang/lang.ini"), dir.filePath(QStringLiteral("lang/lang.ini")));
    // The run gets --lang but no --site, so the tool has to find this site file from the language
    // file's place: kevo.ini stands in the folder above lang.
    writeBytes(dir.filePath(QStringLiteral("kevo.ini")), "[office]\nlanguage=kz\n");
    const QString lang = dir.filePath(QStringLiteral("lang/lang.ini"));

    // No --out is given, so this run only shows its report on standard output.
    const ToolRun kazakh = runTool({QStringLiteral("import"), fixture("aiken-cyrillic.txt"), QStringLiteral("--subject"),
                                    QStringLiteral("konst"), QStringLiteral("--lang"), lang});
    ASSERT_EQ(kazakh.code, 0) << kazakh.errText().toStdString();
    EXPECT_TRUE(kazakh.outText().contains(QStringLiteral("20-жол: қабылданбады: жауап саны 6")))
        << kazakh.outText().toStdString();

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QByteArray damaged = readBytes(fixture("libreoffice.docx"));
    // A .docx is a ZIP archive with its directory at the end, so cutting off the second half
    // leaves a file that starts like one but cannot be opened as one.
    damaged.truncate(damaged.size() / 2);
    const QString damagedPath = dir.filePath(QStringLiteral("damaged.docx"));
    writeBytes(damagedPath, damaged);
    const ToolRun refused = runTool({QStringLiteral("import"), damagedPath, QStringLiteral("--subject"),
                                     QStringLiteral("konst"), QStringLiteral("--out"), out, QStringLiteral("--lang"), lang});
    // Exit code 1 stands for a file that could not be used; the wrong subject further down gives
    // 2, as a wrong argument.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.errText().contains(QStringLiteral("Office құжаты емес"))) << refused.errText().toStdString();
    // The folder is new and no earlier run was given this path, so a file here could only come
    // from the refused import.
    EXPECT_FALSE(QFile::exists(out));

    const ToolRun wrong = runTool({QStringLiteral("import"), fixture("aiken-cyrillic.txt"), QStringLiteral("--subject"),
                                   QStringLiteral("konstitutsiya")});
    EXPECT_EQ(wrong.code, 2);
    // The refusal must list the subject keys that would be accepted, in this order; konstitutsiya
    // is not one of them, though it begins with konst.
    EXPECT_TRUE(wrong.errText().contains(QStringLiteral("konst, pravoohr, ovd, korrup, kodeks, logic")))
        << wrong.errText().toStdString();
}

// Every refusal of import and export in the office's language of the installation --lang names
// (English for a wrong argument when none is named, as kevo-bank's usage): what went wrong, what
// would be right, the exit code, and nothing written.
TEST(KevoBankImport, RefusalsSpeakTheOfficesLanguageAndNameWhatWouldBeRight)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("lang")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"),
                            dir.filePath(QStringLiteral("lang/lang.ini"))));
    const QString lang = dir.filePath(QStringLiteral("lang/lang.ini"));
    const QString bank = QStringLiteral(KEVO_BIN_DIR "/subdivision/kz/ovd.tst");
    const QString aiken = fixture("aiken-cyrillic.txt");
    // Nothing creates this file, nor the folders of the next path, so reading the one and writing
    // the other must both fail.
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/ovd.gift"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString subjects = QStringLiteral("konst, pravoohr, ovd, korrup, kodeks, logic");
    // One command line with its expected exit code and a piece of the first line of standard
    // error. The language is not an argument: it is written into the site file before the run.
    struct Case
    {
        const char* language; // the site file's [office] language; empty: none named
        // The first element is the command itself, and the loop puts --lang right after it; a case
        // therefore may not be empty.
        QStringList args;
        int code;
        QString says;
    };
    // The first two rows show the split when no language is named: a wrong argument (2) is
    // answered in English, a file that cannot be read (1) in Russian.
    const QList<Case> cases = {
        {"", {"import", aiken, "--format", "word"}, 2, "--format: no format word; the formats: docx, xlsx"},
        {"", {"import", missing, "--out", out}, 1, missing + ": файл не читается: папка или файл не найдены"},
        {"kz", {"import", aiken, "--format", "word"}, 2, "--format: word пішімі жоқ; пішімдер: docx, xlsx"},
        {"kz", {"import", missing, "--out", out}, 1, missing + ": файл оқылмайды: қалта немесе файл табылмады"},
        {"kz", {"import", aiken, "--subject", "konstitutsiya", "--out", out}, 2,
         "--subject: konstitutsiya пәні жоқ; пәндер: " + subjects},
        {"kz", {"import", aiken, "--sheet"}, 2, "--sheet кейін мән керек"},
        {"kz", {"import", aiken, aiken}, 2, "import бір файл қабылдайды (берілгені: 2)"},
        {"kz", {"import", aiken, "--out", out}, 2,
         "файл бөлім сәйкестендірген пәнді атамайды; пәнді --subject арқылы таңдаңыз (" + subjects + ")"},
        {"kz", {"export", bank, "--out", out, "--bank", bank}, 2,
         "--bank — export командасының параметрі емес; оның параметрлері: --format, --out, --subject"},
        {"kz", {"export", bank, "--out", out}, 2, "export үшін --format (docx, xlsx"},
        {"kz", {"export", missing, "--format", "gift", "--out", out}, 1,
         missing + ": банк оқылмайды: қалта немесе файл табылмады"},
        {"kz", {"export", bank, "--format", "gift", "--out", noFolder}, 1,
         noFolder + " жазылмады: қалта немесе файл табылмады"},
        {"ru", {"import", aiken, "--format", "word"}, 2, "--format: нет формата word; форматы: docx, xlsx"},
        {"ru", {"import", missing, "--out", out}, 1, missing + ": файл не читается: папка или файл не найдены"},
        {"ru", {"import", aiken, "--subject", "konstitutsiya", "--out", out}, 2,
         "--subject: нет предмета konstitutsiya; предметы: " + subjects},
        {"ru", {"import", aiken, "--bank", missing, "--out", out}, 1,
         missing + ": банк не читается: папка или файл не найдены"},
        {"ru", {"export", bank, "--duplicates"}, 2,
         "--duplicates — не параметр команды export; её параметры: --format, --out, --subject, --language, --lang, --site"},
        {"ru", {"export", bank, bank, "--format", "gift", "--out", out}, 2, "export принимает один банк (дано: 2)"},
        {"ru", {"export", missing, "--format", "gift", "--out", out}, 1,
         missing + ": банк не читается: папка или файл не найдены"},
        {"ru", {"export", bank, "--format", "gift", "--out", noFolder}, 1,
         noFolder + " не записан: папка или файл не найдены"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QLatin1String(c.language) + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        // The file is written anew for each case, and opening it for writing empties it, so a case
        // without a language does not inherit the one before it.
        writeBytes(dir.filePath(QStringLiteral("kevo.ini")),
                   *c.language ? QByteArray("[office]\nlanguage=") + c.language + '\n' : QByteArray());
        // The option goes in after the command and not at the end, because a case may end with an
        // option that lacks its value: import FILE --sheet would otherwise take --lang as the
        // sheet.
        const ToolRun run = runTool(QStringList{c.args[0], QStringLiteral("--lang"), lang} + c.args.mid(1));
        EXPECT_EQ(run.code, c.code);
        // Only the first line is compared, so an expected text that appears merely in the usage
        // below it does not count.
        const QString firstLine = run.errText().section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(firstLine.contains(c.says)) << run.errText().toStdString();
        if (c.code == 2) {
            EXPECT_TRUE(firstLine.startsWith(QStringLiteral("kevo-bank: "))) << firstLine.toStdString();
            // The usage after it in the same installation's words.
            const char* help = *c.language == 'k'   ? "import  сұрақтарды басқа пішімнен оқиды"
                               : *c.language == 'r' ? "import  читает вопросы из другого формата"
                                                    : "import  reads questions from another format";
            // The first letter of the language picks the expected usage line; an empty language
            // has only its terminating zero there and falls through to English.
            EXPECT_TRUE(run.errText().contains(QString::fromUtf8(help))) << run.errText().toStdString();
        }
        // Both paths are shared by all the cases and never cleared, so a file written by one case
        // fails every later one too; look at the first failing case.
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(noFolder));
    }
}

TEST(KevoBankExport, ABankWrittenOutIsReadBackAsTheSameBank)
{
    QTemporaryDir dir;
    const QString bank = QStringLiteral(KEVO_BIN_DIR "/subdivision/kz/ovd.tst");
    for (const char* format : {"docx", "xlsx", "gift", "moodle", "qti"}) {
        SCOPED_TRACE(format);
        // The file is named after the format, as in ovd.moodle, and --format is given on both
        // runs, so the test does not rest on guessing from the extension.
        const QString file = dir.filePath(QStringLiteral("ovd.") + QLatin1String(format));
        ASSERT_EQ(runTool({QStringLiteral("export"), bank, QStringLiteral("--format"), QLatin1String(format),
                           QStringLiteral("--out"), file})
                      .code,
                  0);
        const QString source = dir.filePath(QStringLiteral("ovd.txt"));
        // The same source path serves every format. Without this, an import that wrote nothing
        // could pass on the file left by the format before it.
        QFile::remove(source);
        const ToolRun back = runTool({QStringLiteral("import"), file, QStringLiteral("--format"), QLatin1String(format),
                                      QStringLiteral("--subject"), QStringLiteral("ovd"), QStringLiteral("--out"), source});
        ASSERT_EQ(back.code, 0) << back.errText().toStdString();
        // Raw bytes are compared, not decoded text, so the order of questions and answers, blank
        // lines and line ends must all survive the trip through the format.
        EXPECT_EQ(runTool({QStringLiteral("decode"), bank}).out, readBytes(source)) << back.outText().toStdString();
    }
}

} // namespace
} // namespace kevo::test
