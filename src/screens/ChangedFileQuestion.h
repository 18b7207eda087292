// The questions the screens ask in a box of their own: before the editor
// writes into a save file that changed since it was loaded, and before edits
// not yet saved would be left behind.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QWidget;

namespace Screens {

// Asks the question in a question box in the form font, one button for each
// answer in the order given. The last answer is the default, and the answer
// of Escape and the title-bar close. The result is the index of the answer.
int Ask(QWidget* parent, const QString& question, const QStringList& answers);

// Asks whether to write into the save file, which changed on disk since it
// was loaded: the operation's question (kChangedFileQuestion for a save,
// kChangedFileScenarioQuestion for a scenario change), with kWriteAnswer and
// kStopAnswer. True for kWriteAnswer.
bool ConfirmWriteIntoChangedFile(QWidget* parent, QStringView question);

} // namespace Screens
