#include "screens/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace Screens {

namespace {

// A caption as it is spoken: "ＭＳ・Ａ．Ｐ：" is "ＭＳ・Ａ．Ｐ", "ＭＳ　　　　："
// is "ＭＳ".
QString SpokenCaption(QString caption) {
    caption = caption.trimmed();
    while (caption.endsWith(QChar(u'：')) || caption.endsWith(QChar(u':'))) {
        caption.chop(1);
        caption = caption.trimmed();
    }
    return caption;
}

// A combo box as a screen reader meets it: named by its accessibleName or
// the caption that labels it, with the text it shows as its value, and its
// list and text field as its children. Qt's own names a combo box by its
// text on Linux and macOS, whatever name it was given. The text a combo box
// without a text field shows is its read-only text (AT-SPI has no other
// place for it), so that a reader can say which entry is chosen.
class NamedComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && !Box()->isEditable()) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(int start, int end) const override {
        return Box()->currentText().mid(start, end - start);
    }
    int characterCount() const override { return int(Box()->currentText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    int childCount() const override { return Box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(Box()->view());
        }
        return index == 1 && Box()->isEditable()
                   ? QAccessible::queryAccessibleInterface(Box()->lineEdit())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child->object() == Box()->view()) {
            return 0;
        }
        return Box()->isEditable() && child->object() == Box()->lineEdit() ? 1 : -1;
    }
    // The text field of an editable combo box takes the keys, though the
    // combo box has the focus.
    QAccessibleInterface* focusChild() const override {
        return Box()->isEditable() ? child(1) : nullptr;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (Box()->view()->isVisible()) {
            Box()->hidePopup();
        } else {
            Box()->showPopup();
        }
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboBoxes(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox") && object != nullptr && object->isWidgetType()) {
        return new NamedComboBox(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

} // namespace

void InstallAccessibleNames() {
    QAccessible::installFactory(ComboBoxes);
}

void NameControls(QWidget* form) {
    const auto labels = form->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        QWidget* control = label->buddy();
        if (control != nullptr && qobject_cast<QLabel*>(control) == nullptr &&
            control->accessibleName().isEmpty()) {
            control->setAccessibleName(SpokenCaption(label->text()));
        }
    }
    const auto boxes = form->findChildren<QComboBox*>();
    for (QComboBox* box : boxes) {
        if (box->lineEdit() != nullptr) {
            box->lineEdit()->setAccessibleName(box->accessibleName());
        }
        box->view()->setAccessibleName(box->accessibleName());
    }
}

} // namespace Screens
