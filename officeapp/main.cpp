#include "localisation/sitefile.h"
#include "office/bankdocument.h"
#include "office/itemstatisticsreader.h"
#include "office/statisticsreader.h"
#include "officescreens/bankspage.h"
#include "officescreens/decisionspage.h"
#include "officescreens/itemstatisticspage.h"
#include "officescreens/officedialogs.h"
#include "officescreens/officewindow.h"
#include "platform/installlayout.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

// For the administrator at a terminal: what the program takes. Printed without a display.
const char usage[] = "kevo-office " KEVO_VERSION "\n"
                     "\n"
                     "Использование / Қолданылуы:\n"
                     "  kevo-office [--lang kz|ru] [ПАПКА | БАНК.txt]\n"
                     "      банки вопросов установки (по умолчанию — рядом с программой), другой папки\n"
                     "      или текст одного банка / орнатудың сұрақтар банктері (әдепкі — бағдарламаның\n"
                     "      жанында), басқа қалтаның немесе бір банктің мәтіні\n"
                     "  --lang kz|ru   язык окна (иначе [office] language= файла площадки) /\n"
                     "                 терезе тілі (әйтпесе алаң файлының [office] language=)\n"
                     "  kevo-office --version   версия / нұсқасы\n"
                     "  kevo-office --help      эта справка / осы анықтама\n"
                     "\n"
                     "man kevo-office\n";

} // namespace

int main(int argc, char** argv)
{
    QString language;
    QString target;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kevo-office %s\n", KEVO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            language = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (argv[i][0] == '-') {
            std::fputs(usage, stderr);
            return 2;
        }
        target = QString::fromLocal8Bit(argv[i]);
    }

    QApplication app(argc, argv);
    const QString program = kevo::programFolder();
    const kevo::SiteSettings settings(kevo::languageFilePath(program), kevo::siteFilePath(program));
    if (language != QLatin1String("kz") && language != QLatin1String("ru"))
        language =
            settings.ReadString(QStringLiteral("office"), QStringLiteral("language"), QStringLiteral("ru"));
    if (language != QLatin1String("kz"))
        language = QStringLiteral("ru");

    kevo::BankDocument document(&settings, language);
    kevo::WidgetOfficeDialogs dialogs;
    kevo::OfficeWindow window(document, dialogs, program);
    window.setUnit(settings.ReadString(QStringLiteral("office"), QStringLiteral("unit"), QString()));
    // The workstations' screen size for the preview: [office] screen=1366x768.
    const QStringList screen =
        settings.ReadString(QStringLiteral("office"), QStringLiteral("screen"), QString())
            .split(QLatin1Char('x'));
    if (screen.size() == 2)
        window.banksPage()->setWorkstationScreen(QSize(screen[0].toInt(), screen[1].toInt()));
    // The item statistics: read from the register when the page has its source, never waited for.
    auto* statistics = new kevo::ItemStatisticsPage(document, &window);
    window.addPage(statistics);
    QObject::connect(statistics, &kevo::ItemStatisticsPage::openInBankEditor, &window, [&window](int bank, int row) {
        window.showPage(window.banksPage());
        window.banksPage()->showQuestion(bank, row);
    });
    // The office's decisions on questions, over the installation's register and output folder.
    auto* decisions = new kevo::DecisionsPage(
        document, dialogs,
        {kevo::languageFilePath(program), kevo::siteFilePath(program), program, QString()}, &window);
    window.addPage(decisions);
    // A decision taken on a question of the statistics is prepared on the decisions' page.
    QObject::connect(statistics, &kevo::ItemStatisticsPage::decisionRequested, decisions,
                     [&window, decisions](const QString& questionId) {
                         decisions->decideOn(questionId);
                         window.showPage(decisions);
                     });
    // On a screen smaller than the window's own size (1024x768 is common at the offices) the
    // window takes the whole screen, its every button within reach.
    const QSize room = window.screen() ? window.screen()->availableGeometry().size() : window.size();
    if (window.width() > room.width() || window.height() > room.height()) {
        window.resize(window.size().boundedTo(room));
        window.move(window.screen()->availableGeometry().topLeft());
        window.showMaximized();
    } else {
        window.show();
    }
    const bool opened = target.endsWith(QLatin1String(".txt")) && QFileInfo(target).isFile()
                            ? document.openSource(target)
                            : document.openFolder(target.isEmpty() ? program : target);
    if (!opened)
        dialogs.tell(&window, window.windowTitle(), document.errorText());
    // The register's item statistics, when it answers; the window goes on without them.
    kevo::ItemStatisticsReader items;
    QObject::connect(&items, &kevo::ItemStatisticsReader::arrived, &document,
                     &kevo::BankDocument::setItemStatistics);
    QObject::connect(&items, &kevo::ItemStatisticsReader::failed, window.banksPage(),
                     &kevo::BanksPage::setItemsProblem);
    items.start(kevo::ItemStatisticsReader::installationRegister(program, language));
    statistics->setSource(kevo::StatisticsReader::installationRegister(program));
    return app.exec();
}
