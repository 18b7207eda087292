// The points where tests reach into the screens: the questions, the messages
// and the end of the program, which they watch instead of boxes. Unset in the
// program; tests set them and put them back.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct ScreenTestSeams {
    // Questions go here instead of a box; the result is the index of the
    // answer.
    std::function<int(const QString& question, const QStringList& answers)> Question;
    // Messages go here instead of a message box.
    std::function<void(const QString& message)> Message;
    // Called instead of ending the program (Screens::EndProgram).
    std::function<void()> EndProgram;
};

ScreenTestSeams& ScreenSeams();
