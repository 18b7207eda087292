// "データセーブ", and the question before edits not yet saved are left behind:
// on the main menu's Escape or title-bar close, on the chooser's, and when
// the desktop session ends. The screens' own buttons (「戻る」, 「読み込む」,
// 「終了」, 「プログラム終了」) ask nothing.
#pragma once

class QWidget;

namespace Screens {

// "データセーブ": writes the edits into the save file, asking first where the
// file changed since the editor last knew it, and shows a failure or a backup
// that could not be made. True when the file then holds every edit.
bool SaveEdits(QWidget* parent);

// Where the user goes from edits not yet saved: back to the file chooser, or
// out of the program.
enum class Leaving { ToChooser, Program };

// Whether the user may go on. With unsaved edits it asks
// UnsavedEditsQuestion of the loaded save: save and go (true when the save held, as
// SaveEdits), go without saving (true), or キャンセル (false; the default, and
// the answer of Escape and the close box). Without unsaved edits true, and
// nothing is asked.
bool MayLeaveEdits(QWidget* parent, Leaving leaving);

} // namespace Screens
