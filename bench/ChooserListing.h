// Opening a folder in the file chooser and waiting until both of its lists
// show it, for the chooser's benchmark and its system-call driver.
#pragma once

#include "screens/Form1.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QString>
#include <stdexcept>

// Opens the folder in the chooser and waits until File1 shows files entries
// and Dir1 at least folders lines. A chooser that lists off the UI thread
// fills them later; the wait covers that.
inline void OpenAndWait(Form1& form, const QString& path, int files, int folders) {
    auto* file1 = form.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* dir1 = form.findChild<QListWidget*>(QStringLiteral("Dir1"));
    if (!form.OpenDirectory(path)) {
        throw std::runtime_error("the chooser cannot open " + path.toStdString());
    }
    while (file1->count() != files || dir1->count() < folders) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
