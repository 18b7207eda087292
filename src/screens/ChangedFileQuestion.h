// The questions asked before the editor writes into a save file: the one
// asked when the file changed since it was loaded, and the box they share.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace Screens {

// Asks whether to write only the changed fields into the save file, which
// changed on disk since it was loaded, in a question box in the form font
// with 「書き込む」 and 「やめる」 (Escape and the title-bar close answer
// 「やめる」). True for 「書き込む」.
bool ConfirmWriteIntoChangedFile(QWidget* parent);

// Asks a question before a write, in the same box: goAhead answers true,
// stop (the default, Escape and the title-bar close) false.
bool AskBeforeWriting(QWidget* parent, const QString& question, const QString& goAhead,
                      const QString& stop);

// When set, the question goes here instead of a box, and its answer is the
// result (tests).
extern std::function<bool(const QString& question)> QuestionSink;

} // namespace Screens
