#pragma once

#include "core/examrecord.h"
#include "localisation/languagefile.h"
#include "screens/screenenvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace kevo {

class BackgroundImage;

// The results screen: shows a finished, graded examination whose results the sitting has made:
// the examinee and the verdicts. Closing it ends the examinee's cycle (closed()).
class ResultsScreen : public QWidget
{
    Q_OBJECT
public:
    // Makes the screen (client 545 x 489, no border, centred) for a finished record. Nothing
    // runs yet.
    ResultsScreen(ScreenEnvironment environment, ExamRecord record, QWidget* parent = nullptr);
    ~ResultsScreen() override;

    // The build, in order: language, img folder, logo, the examinee, subject captions, verdicts.
    // A logo that cannot be loaded is reported in an error box and the rest is still done.
    void build();
    // Opens the language file's reader and translates the caption (key "frmLast") and the button.
    void applyLanguage(const QString& code);

    const ExamRecord& record() const { return m_record; }
    // The overall verdict.
    bool passed() const { return m_record.passed; }
    // Where the sitting put the files of this test (empty when the step did not succeed).
    void setOutputFiles(const QString& sheetPath, const QString& protocolPath)
    {
        m_sheetPath = sheetPath;
        m_protocolPath = protocolPath;
    }
    const QString& sheetPath() const { return m_sheetPath; }
    const QString& protocolPath() const { return m_protocolPath; }

private:
    // The controls, by their object names (the language file's keys; tests find them by those).
    BackgroundImage* Img = nullptr;
    QFrame* gbHeader = nullptr;
    QLabel* lblFirst = nullptr;
    QLabel* lblStates = nullptr;
    QFrame* gbFirst = nullptr;
    QLabel* lblSerName = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblLastName = nullptr;
    QFrame* gbSecond = nullptr;
    QLabel* lblDolzhnost = nullptr;
    QLabel* lblZvanie = nullptr;
    QFrame* gbResult = nullptr;
    QLabel* lblKonst = nullptr;
    QLabel* lblResultKonst = nullptr;
    QLabel* lblPravoohr = nullptr;
    QLabel* lblResultPravoohr = nullptr;
    QLabel* lblOvd = nullptr;
    QLabel* lblResultOvd = nullptr;
    QLabel* lblKorrup = nullptr;
    QLabel* lblResultKorrup = nullptr;
    QLabel* lblKodeks = nullptr;
    QLabel* lblResultKodeks = nullptr;
    QLabel* lblLogic = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    // The screen was closed: the cycle ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();
    void showRecord();

    ScreenEnvironment m_environment;
    ExamRecord m_record;
    std::shared_ptr<LanguageFile> m_texts;
    QList<QObject*> m_components; // in the order the translation walks them
    QString m_sheetPath;
    QString m_protocolPath;
    bool m_closed = false;
};

} // namespace kevo
