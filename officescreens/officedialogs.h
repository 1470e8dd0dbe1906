#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace kevo {

// The questions the office's window puts to the person, behind one seam so that tests answer them.
class OfficeDialogs
{
public:
    enum class Unsaved { Save, Discard, Cancel };
    enum class ChangedOnDisk { Overwrite, Reload, Cancel };

    virtual ~OfficeDialogs() = default;
    // Unsaved changes would be closed away.
    virtual Unsaved askUnsaved(QWidget* parent, const QString& title, const QString& text,
                               const QStringList& buttons) = 0;
    // A bank was changed on disk by someone else since it was opened.
    virtual ChangedOnDisk askChangedOnDisk(QWidget* parent, const QString& title, const QString& text,
                                           const QStringList& buttons) = 0;
    // Something went wrong, or cannot be done: what, and what to do.
    virtual void tell(QWidget* parent, const QString& title, const QString& text) = 0;
    // A folder of banks to open; empty when none is chosen.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A bank source to open; empty when none is chosen.
    virtual QString chooseSource(QWidget* parent, const QString& title, const QString& start) = 0;
    // Where to write a PDF; empty when cancelled.
    virtual QString choosePdf(QWidget* parent, const QString& title, const QString& suggested) = 0;
    // One of the items (a bank's earlier versions); -1 when none is chosen.
    virtual int chooseItem(QWidget* parent, const QString& title, const QString& label,
                           const QStringList& items) = 0;
    // A file of questions to bring in (Word, spreadsheet, CSV, an exchange format); empty when none.
    virtual QString chooseImportFile(QWidget* parent, const QString& title, const QString& start)
    {
        (void)parent, (void)title, (void)start;
        return {};
    }
    // The office's sealed secret key (kevo-admin keygen); empty when none is chosen.
    virtual QString chooseKeyFile(QWidget* parent, const QString& title, const QString& start)
    {
        (void)parent, (void)title, (void)start;
        return {};
    }
    // A passphrase typed without being shown, as UTF-8; false when cancelled.
    virtual bool askPassphrase(QWidget* parent, const QString& title, const QString& label,
                               QByteArray& passphrase)
    {
        (void)parent, (void)title, (void)label, (void)passphrase;
        return false;
    }
    // A question answered yes (the first of buttons) or no (the second); true for yes.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)
    {
        (void)parent, (void)title, (void)text, (void)buttons;
        return false;
    }
    // Shows a folder in the desktop's file manager.
    virtual void openFolder(QWidget* parent, const QString& folder)
    {
        (void)parent, (void)folder;
    }
    // Runs a dialog the window made (the import's preview); true when it was accepted.
    virtual bool run(QDialog& dialog);
};

// The real dialogs: modal message boxes and file dialogs.
class WidgetOfficeDialogs : public OfficeDialogs
{
public:
    Unsaved askUnsaved(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& buttons) override;
    ChangedOnDisk askChangedOnDisk(QWidget* parent, const QString& title, const QString& text,
                                   const QStringList& buttons) override;
    void tell(QWidget* parent, const QString& title, const QString& text) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    QString chooseSource(QWidget* parent, const QString& title, const QString& start) override;
    QString choosePdf(QWidget* parent, const QString& title, const QString& suggested) override;
    int chooseItem(QWidget* parent, const QString& title, const QString& label,
                   const QStringList& items) override;
    QString chooseImportFile(QWidget* parent, const QString& title, const QString& start) override;
    QString chooseKeyFile(QWidget* parent, const QString& title, const QString& start) override;
    bool askPassphrase(QWidget* parent, const QString& title, const QString& label,
                       QByteArray& passphrase) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) override;
    void openFolder(QWidget* parent, const QString& folder) override;
};

} // namespace kevo
