// The names a screen reader speaks for the forms' controls: the caption of
// the label beside a control (its buddy in the .ui file) without the colon
// and the spaces that align it, or the control's accessibleName where no
// label stands beside it.
#pragma once

class QWidget;

namespace Screens {

// Called once at start, before any form is built: combo boxes are named by
// their caption, not by the text they show.
void InstallAccessibleNames();

// Called by every form after its designed controls are set up: each control
// that a caption labels takes the caption as its name, and an editable combo
// box's text field and its drop-down list take the combo box's name. A label
// that labels another label (a value beside its caption) is left as it is:
// the buddy is the relation a screen reader follows.
void NameControls(QWidget* form);

} // namespace Screens
