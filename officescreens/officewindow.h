#pragma once

#include <QMainWindow>

class QAction;
class QListWidget;
class QMenu;
class QStackedWidget;

namespace kevo {

class BankDocument;
class BanksPage;
class OfficeDialogs;
class OfficePage;

// The office's window: a list of pages beside the page shown (the question banks first; the
// item statistics, the appeals, the room and the settings are pages added the same way), the
// file, edit and language menus. The document is handed in and outlives the window; the window
// shows it, marks its unsaved changes and asks before closing them away.
class OfficeWindow : public QMainWindow
{
    Q_OBJECT

public:
    OfficeWindow(BankDocument& document, OfficeDialogs& dialogs, QString startFolder,
                 QWidget* parent = nullptr);

    void addPage(OfficePage* page);
    // Brings a page added before to the front.
    void showPage(OfficePage* page);
    BanksPage* banksPage() const { return m_banks; }

    // Saves every changed bank; false when one of them could not be saved (the person was told
    // why) or saving was cancelled.
    bool saveAll();
    // Switches the office's language ("kz", "ru").
    void setLanguage(const QString& section);
    // The unit's name on the printed banks ([office] unit=).
    void setUnit(const QString& unit) { m_unit = unit; }
    // Prints the bank being edited for its review, to a PDF the person names.
    void printForReview();
    // Lists the earlier versions of the bank being edited and restores the one chosen (an edit that
    // can be undone and is saved like any other).
    void restoreVersion();
    // Brings questions in from a file the person chooses into the bank being edited (or each into
    // its subject's bank, by the office's map of the file's categories), after a preview of what
    // is taken, as one edit that can be undone.
    void importQuestions();
    // Signs the installation's twelve saved banks with the office's key as the next version of its
    // bank set; refused while a bank has unsaved edits or errors.
    void publishBankSet();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString t(const char* key, const QString& builtIn) const;
    void retranslate();
    void openFolder();
    void openSource();
    void updateModified();

    BankDocument& m_document;
    OfficeDialogs& m_dialogs;
    QString m_startFolder;
    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_stack = nullptr;
    QList<OfficePage*> m_pages;
    BanksPage* m_banks = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QAction* m_openFolder = nullptr;
    QAction* m_openSource = nullptr;
    QAction* m_save = nullptr;
    QAction* m_print = nullptr;
    QAction* m_versions = nullptr;
    QAction* m_import = nullptr;
    QAction* m_publish = nullptr;
    QString m_unit;
    QAction* m_quit = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_kazakh = nullptr;
    QAction* m_russian = nullptr;
};

} // namespace kevo
