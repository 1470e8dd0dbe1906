#include "screens/labelledvalue.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QVariant>

namespace kevo {

namespace {

const char kLabelledValue[] = "kevoLabelledValue";

// Name: the control's accessible name where the screen gave it one (the rank list: its label's
// text), else what it shows (a verdict word; its subject is its description and its buddy label).
// Value and text: what the control shows. The text interface is what a screen reader reads through
// the accessibility bus (AT-SPI has no text value): read-only, no caret, no selection. The rank
// list keeps its list of entries as its one child, as the toolkit's own list interface has it.
class LabelledValueAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    LabelledValueAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (kind == QAccessible::Value || kind == QAccessible::Name)
            return shown();
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return list() ? 1 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (const QComboBox* combo = list())
            return index == 0 ? QAccessible::queryAccessibleInterface(combo->view()) : nullptr;
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const QComboBox* combo = list())
            return child && child->object() == combo->view() ? 0 : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        startOffset = qBound(0, startOffset, int(all.size()));
        if (endOffset < 0 || endOffset > all.size())
            endOffset = int(all.size());
        return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
    }
    int characterCount() const override { return int(shown().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    const QComboBox* list() const { return qobject_cast<const QComboBox*>(widget()); }

    QString shown() const
    {
        if (const QComboBox* list = this->list())
            return list->currentText();
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return {};
    }
};

QAccessibleInterface* labelledValueFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || !object->property(kLabelledValue).toBool())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (qobject_cast<QComboBox*>(widget))
        return new LabelledValueAccessible(widget, QAccessible::ComboBox);
    if (qobject_cast<QLabel*>(widget))
        return new LabelledValueAccessible(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void exposeAsLabelledValue(QWidget* control)
{
    static const bool installed = [] {
        QAccessible::installFactory(labelledValueFactory);
        return true;
    }();
    (void)installed;
    control->setProperty(kLabelledValue, true);
    // An interface made before (by an accessibility event of the control's own) is dropped, so the
    // next query makes the labelled one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
    if (made && !dynamic_cast<LabelledValueAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace kevo
