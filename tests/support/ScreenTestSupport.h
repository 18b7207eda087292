// Helpers of the screen tests: what the program would have ended or shown,
// and finding controls by objectName.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <span>

namespace ScreenTest {

// Times EndProgram was called, and the messages shown, since the last Reset.
inline int EndProgramCalls = 0;
inline QStringList Messages;

// Number of times Form5 was shown since the last Reset.
inline int UnexpectedErrorShown = 0;

inline void Reset() {
    EndProgramCalls = 0;
    UnexpectedErrorShown = 0;
    Messages.clear();
}

// Replaces the end of the program and message boxes by recorders. Form5,
// when it is shown, is answered by pressing its button, which ends the
// program through the recorder.
void InstallObservers();

// A file's path as the chooser shows it, in native separators. On Windows the
// chooser upper-cases the file name, as the file systems there ignore letter
// case; elsewhere the name keeps its case.
inline QString ChooserShownPath(const QString& path) {
#ifdef Q_OS_WIN
    const QFileInfo file(path);
    return QDir::toNativeSeparators(file.path() + QLatin1Char('/') + file.fileName().toUpper());
#else
    return QDir::toNativeSeparators(path);
#endif
}

template <typename T = QWidget> T* Find(QWidget* form, const QString& name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
    return w;
}

// A control by its objectName given as plain ASCII.
template <typename T = QWidget> T* Get(QWidget* form, const char* name) {
    return Find<T>(form, QString::fromLatin1(name));
}

// Clicks the button named button times times.
inline void Click(QWidget* form, const char* button, int times = 1) {
    auto* b = Get<QPushButton>(form, button);
    for (int i = 0; i < times; ++i) {
        b->click();
    }
}
// The arrows of the forms that step through records: → (Command4) and
// ← (Command3).
inline void Next(QWidget* form, int times = 1) {
    Click(form, "Command4", times);
}
inline void Previous(QWidget* form, int times = 1) {
    Click(form, "Command3", times);
}

// Whether a record editor shows its edit controls: the type list Combo1 and
// the value boxes Text1 and Text2 (expected shown or hidden together).
inline bool EditControlsShown(QWidget* form) {
    const bool combo = !Get(form, "Combo1")->isHidden();
    EXPECT_EQ(!Get(form, "Text1")->isHidden(), combo);
    EXPECT_EQ(!Get(form, "Text2")->isHidden(), combo);
    return combo;
}

// A text typed into a number box, and the value it stores.
struct ValueCase {
    const char* Text;
    std::int16_t Stored;
};
inline void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '"' << c.Text << "\" -> " << c.Stored;
}

// Where a control of a form stands, and what it shows.
struct Place {
    const char* Name;
    QRect Geometry;
    Qt::Alignment Align; // horizontal alignment of a label
    const char* Caption; // fixed caption, or nullptr
};

// Expects each control at its place: geometry, a label's alignment and no
// word wrap, a button's caption (none when Caption is nullptr), a label's
// fixed caption.
inline void ExpectPlaced(QWidget* form, std::span<const Place> places) {
    for (const Place& place : places) {
        SCOPED_TRACE(place.Name);
        auto* w = Find(form, QString::fromLatin1(place.Name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), place.Geometry);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, place.Align);
            EXPECT_FALSE(label->wordWrap());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(place.Caption));
        } else if (place.Caption != nullptr) {
            EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), QString::fromUtf8(place.Caption));
        }
    }
}

// The controls that Tab reaches in the form's focus chain, which is a ring,
// read from the control named first.
inline QStringList TabRing(QWidget* form, const QString& first) {
    QStringList ring;
    for (QWidget* w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            ring << w->objectName();
        }
    }
    while (!ring.isEmpty() && ring.front() != first) {
        ring.move(0, ring.size() - 1);
    }
    return ring;
}

// Presses Tab once per name, from the focused control of the shown form,
// and expects the focus on each named control in turn. An editable list
// takes the focus in its text field, which counts as the list.
inline void ExpectTabVisits(const QStringList& order) {
    for (const QString& name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) {
            focus = focus->parentWidget();
        }
        EXPECT_EQ(focus->objectName(), name);
    }
}

} // namespace ScreenTest
