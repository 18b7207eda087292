/*
 * Writes the loaded save's edits and decides whether the user may leave them. Both functions read
 * the shared LoadedSave: MayLeaveEdits asks only while it has unsaved edits, and its saving answer
 * goes through SaveEdits, whose result becomes the decision.
 */
#include "screens/UnsavedEdits.h"

#include "screens/ChangedFileQuestion.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <optional>

namespace Screens {

bool SaveEdits(QWidget* parent) {
    std::optional<QString> warning; // a backup that could not be made
    const std::optional<QString> failure = FileWorkFailure(kSaveWork, [&] {
        warning = WriteSave(LoadedSave, [parent] {
            // The fields the game changed that the user changed too: named,
            // since the user's values go over the game's there.
            const QString question =
                kChangedFileQuestion.toString() +
                BothChangedLines(LoadedSave.Data, FieldsChangedByBoth(LoadedSave));
            return ConfirmWriteIntoChangedFile(parent, question);
        });
    });
    // A failure takes the place of a warning, so one box at most is shown here.
    if (const std::optional<QString>& message = failure ? failure : warning) {
        ShowErrorMessage(parent, *message);
    }
    // A backup warning alone does not make this false; edits still unsaved do.
    return !failure && !HasUnsavedEdits(LoadedSave);
}

bool MayLeaveEdits(QWidget* parent, Leaving leaving) {
    if (!HasUnsavedEdits(LoadedSave)) {
        return true;
    }
    const bool program = leaving == Leaving::Program;
    const QStringList answers{
        (program ? kSaveAndQuitAnswer : kSaveAndGoBackAnswer).toString(),
        (program ? kQuitWithoutSavingAnswer : kGoBackWithoutSavingAnswer).toString(),
        kCancelAnswer.toString(),
    };
    // The cases are positions in answers; the last one and anything else stay.
    switch (Ask(parent, UnsavedEditsQuestion(LoadedSave.Data.SavePath), answers)) {
    case 0:
        return SaveEdits(parent);
    case 1:
        return true;
    default:
        return false;
    }
}

} // namespace Screens
