#pragma once

#include "localisation/languagefile.h"
#include "output/resultsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A finished Kazakh test as the results screen hands it over: Kazakh letters in every part,
// a subject with 2 of 3 correct and one without questions.
inline kevo::ResultSheetData sampleSheetData()
{
    kevo::ResultSheetData d;
    d.first = QStringLiteral("ҚАРАҒАНДЫ ОБЛЫСЫНЫҢ ПД");
    d.states = QStringLiteral("Нелдорская область");
    d.examinee.surname = QStringLiteral("ӘБІЛҚАЙЫРОВ");
    d.examinee.name = QStringLiteral("ҮМІТ");
    d.examinee.patronymic = QStringLiteral("ҒАЛЫМҰЛЫ");
    d.examinee.position = QStringLiteral("АҒА ИНСПЕКТОР");
    d.examinee.rankText = QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ");
    d.captions = {QStringLiteral("Қазақстан Республикасының Конституциясы"),
                  QStringLiteral("Құқық қорғау қызметі"),
                  QStringLiteral("ІІО туралы заң"),
                  QStringLiteral("Сыбайлас жемқорлық"),
                  QStringLiteral("Ар-намыс кодексі"),
                  QStringLiteral("Логикалық ойлау")};
    d.counts = {10, 20, 10, 3, 10, 0};
    d.correct = {7, 14, 5, 2, 3, 0};
    d.verdicts = {QStringLiteral("өтті"), QStringLiteral("өтті"), QStringLiteral("өтті"),
                  QStringLiteral("өтті"), QStringLiteral("өтпеді")};
    d.yesno = QStringLiteral("өтпеді");
    d.date = QDate(2026, 3, 7);
    return d;
}

// A scratch installation: a program folder with lang/ and a language file whose "dir" names
// an output folder inside the scratch folder.
struct ScratchInstall
{
    QTemporaryDir dir;

    QString programFolder() const { return dir.path() + QStringLiteral("/program/"); }
    QString outputDir() const { return dir.path() + QStringLiteral("/out/"); }
    QString langIni() const { return programFolder() + QStringLiteral("lang/lang.ini"); }

    ScratchInstall()
    {
        QDir().mkpath(programFolder() + QStringLiteral("lang"));
        writeFile(langIni(), "[dir]\r\ndir=" + dir.path().toUtf8() + "/out\r\n");
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    void writeTemplate(const QString& lang, const QByteArray& bytes) const
    {
        writeFile(programFolder() + QStringLiteral("lang/") + lang + QStringLiteral("_report.kvr"), bytes);
    }
};
