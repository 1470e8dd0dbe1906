#pragma once

#include <QString>
#include <QStringList>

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
};

} // namespace kevo
