/*
 * Moves the cursor kept in the shared save before calling show, because the editors' callbacks
 * read their record from it. AP and EXP are stored straight into the caller's fields, and the
 * boxes change only through ShowApExp.
 */
#include "screens/RecordEditors.h"

#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"

#include <QLineEdit>

namespace Screens {

void StepToPreviousRecord(const std::function<void()>& show) {
    if (LoadedSave.Data.RecordCursor > 0) {
        --LoadedSave.Data.RecordCursor;
    }
    show();
}

void StepToNextRecord(int last, const std::function<void()>& show,
                      const std::function<bool(int)>& endsRange) {
    if (LoadedSave.Data.RecordCursor < last) {
        ++LoadedSave.Data.RecordCursor;
    }
    // An empty endsRange must not be called. From 3, if entry 4 ends the range, the cursor reaches
    // 4, is tested there and returns to 3.
    if (endsRange && endsRange(LoadedSave.Data.RecordCursor)) {
        --LoadedSave.Data.RecordCursor;
    }
    show();
}

void StoreApExp(const QLineEdit* apBox, const QLineEdit* expBox, std::int16_t& ap,
                std::int16_t& exp) {
    const auto apValue = Input::TextToInt16(apBox->text());
    if (!apValue) {
        return;
    }
    ap = Input::ClampAp(*apValue);
    if (const auto expValue = Input::TextToInt16(expBox->text())) {
        exp = Input::ClampExp(*expValue);
    }
}

void ShowApExp(QLineEdit* apBox, QLineEdit* expBox, std::int16_t ap, std::int16_t exp) {
    ShowInBox(apBox, Input::NumberText(ap));
    ShowInBox(expBox, Input::NumberText(exp));
}

} // namespace Screens
