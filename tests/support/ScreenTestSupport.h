// Helpers of the screen tests: what the program would have ended or shown,
// and finding controls by objectName.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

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

template <typename T = QWidget> T* Find(QWidget* form, const QString& name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
    return w;
}

} // namespace ScreenTest
