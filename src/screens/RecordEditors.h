// What the four record editors (Form4, Form6, Form7, Form8) share: the
// arrows' stepping of RecordCursor, and the AP and EXP boxes of the MS and
// battleship screens.
#pragma once

#include <cstdint>
#include <functional>

class QLineEdit;

namespace Screens {

// "←": RecordCursor down by one unless it is at 0; then the record at
// RecordCursor is shown afresh, so whatever was typed is dropped.
void StepToPreviousRecord(const std::function<void()>& show);

// "→": RecordCursor up by one unless it is at last; when endsRange is given
// and the record now at RecordCursor is one that ends the range the editor
// steps through, RecordCursor goes back down by one. Then the record at
// RecordCursor is shown afresh.
void StepToNextRecord(int last, const std::function<void()>& show,
                      const std::function<bool(int)>& endsRange = {});

// The AP and EXP part of "数値変更": AP from its box, clamped, then EXP from
// its box, clamped. A box whose text is no number ends the pass there,
// keeping what was stored before it.
void StoreApExp(const QLineEdit* apBox, const QLineEdit* expBox, std::int16_t& ap,
                std::int16_t& exp);

// Shows the stored AP and EXP in their boxes.
void ShowApExp(QLineEdit* apBox, QLineEdit* expBox, std::int16_t ap, std::int16_t exp);

} // namespace Screens
