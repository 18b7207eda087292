// What all nine forms share: window style, fonts, icon, keys, centring,
// messages, the hourglass pointer and the end of the program. The number
// boxes' rules are input/NumericInput.h.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

struct Name18;
class QDialog;
class QFont;
class QLineEdit;
class QPalette;
class QWidget;

namespace Screens {

// Called before the application is made: the platform its windows use,
// unless the user chose one (QT_QPA_PLATFORM, -platform). On Windows that is
// Qt's Windows platform with its FreeType font engine, which sets the form
// font at the text widths the forms were laid out for, as on Linux; the
// system's engine (GDI) rounds IPA Gothic's advances up to a pixel more a
// character, and Form9's warning then needs a fourth line. Elsewhere the
// desktop's platform, as Qt chooses it.
void ChoosePlatform(int argc, char** argv);

// Called once at start, before any form is built: the Japanese font that
// stands in for "ＭＳ ゴシック" where that font is missing (found by any of
// its names, the font of BundledFontFile added first), the form font as the
// application's font, the program's icon, and the names a screen reader
// speaks (AccessibleNames.h).
void InstallApplicationLook();
// The IPA Gothic font file that ships beside the program (in the Windows zip):
// "fonts/ipag.ttf" in the program's folder.
QString BundledFontFile();
// Adds the font of BundledFontFile to the application's fonts, from any
// folder, whatever characters its name has; its families, none where the
// file is missing or unreadable.
QStringList AddBundledFont();

// The look the forms were laid out for: Qt's built-in "Windows" style with
// the Windows 95 system colours (grey button face, white text fields, navy
// highlight). Called at start unless the user picked a style.
void InstallClassicStyle();
// The Windows 95 system colours as a palette.
QPalette ClassicPalette();

// Called by every form's constructor after its designed controls are set up:
// fixed size (the designed client area), no minimise or maximise button, the
// larger font of the arrow buttons, and keys as on the game's desktop: no
// default button, Enter presses only a focused button, Escape acts like the
// title-bar close (which every form routes to its own close action through
// reject()). The focus mark is drawn from the first paint, not only after a
// key was pressed, and a text box that takes the focus shows the start of its
// text (all of it still selected where the focus selects it). Each control
// is named for a screen reader by its caption (NameControls). The form font
// and the window icon are the application's.
void PrepareForm(QDialog* form);

// Fills a text box with the cursor, and so the view, at the text's start: a
// long name shows its first characters, "-32768" its sign.
void ShowInBox(QLineEdit* box, const QString& text);

// "ＭＳ ゴシック" at the given size, for controls whose font differs from
// the form's.
QFont FormFont(double pointSize);

// Centres the form on its screen by its full outer size. Every form calls it
// first in its load.
void CentreOnScreen(QWidget* form);

// Shows a form that is loaded and hidden, as a screen hands over to it, so
// that its first paint is its only one: the requests for a paint that
// showing posts for each control are taken at once, before the window's
// first paint, instead of after it, when they would paint the whole form a
// second time.
void ShowForm(QWidget* form);

// Shows the unexpected-error form (Form5) modally. Its only button ends the
// program.
void ShowUnexpectedError(QWidget* parent);

// Ends the program at once: every window goes, nothing is saved or asked.
void EndProgram();
// Whether the program is ending: code that would show a form again after a
// modal form returns does nothing then.
bool ProgramEnding();
// What EndProgram does where the test seam does not stand in for it: hides
// every window and ends the event loops, the modal ones included, so that
// main() returns.
void EndProgramDefault();

// Shows an error message box that names the file and the reason.
void ShowErrorMessage(QWidget* parent, const QString& message);
// Runs the file work of a handler and turns whatever it raises into the
// message to show: a SaveFileError's own message; for anything else (memory
// ran out, any other exception) a message saying that what failed (for
// example "データセーブ") could not be done, and why. None when the work
// ended normally. No exception leaves it, so the editor goes on with the
// edits in memory.
std::optional<QString> FileWorkFailure(QStringView what, const std::function<void()>& work);

// Shows an information message box.
void ShowInformation(QWidget* parent, const QString& message);

// A name's text as every screen shows it, in a box or a label: control
// characters (the bytes 0x00 to 0x1F and 0x7F of the file) as spaces.
QString ShownName(const QString& text);
// Whether "名称変更" with the text would leave the name as it is: the text
// fitted to 18 characters is the name's text as shown.
bool NameUnchanged(const Name18& name, const QString& text);

// The hourglass pointer over a form while an object of this class lives.
class HourglassCursor {
public:
    explicit HourglassCursor(QWidget* form);
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    QWidget* Form_;
};

} // namespace Screens
