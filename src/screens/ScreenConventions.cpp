#include "screens/ScreenConventions.h"

#include "files/SaveError.h"
#include "save/OpenSave.h"
#include "screens/AccessibleNames.h"
#include "screens/FixedFrame.h"
#include "screens/Form5.h"
#include "screens/ScreenSeams.h"
#include "screens/ScreenTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

ScreenTestSeams& ScreenSeams() {
    static ScreenTestSeams seams;
    return seams;
}

namespace Screens {

namespace {

const QString kFormFontFamily = QStringLiteral("ＭＳ ゴシック");
constexpr double kFormFontSize = 9.75;
constexpr double kArrowFontSize = 15.75;

// A font by every name it has: a Japanese font has a Latin family name and a
// Japanese one, and a system lists it by either (Windows by the name in the
// system's language, so that a Japanese Windows lists "IPAゴシック" and an
// English one "MS Gothic").
struct FontNames {
    QString Latin;
    QString Japanese;
};

// The form font: "ＭＳ ゴシック" by both its names.
const FontNames kFormFont{QStringLiteral("MS Gothic"), kFormFontFamily};

// Japanese fonts that stand in for "ＭＳ ゴシック" where it is not installed,
// best first. IPA Gothic has its metrics, the forms' sizes were made for
// them, and ships in the Windows zip (BundledFontFile).
const FontNames kFontStandIns[] = {
    {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")},
    {QStringLiteral("IPAexGothic"), QStringLiteral("IPAexゴシック")},
    {QStringLiteral("Noto Sans Mono CJK JP"), QString()},
    {QStringLiteral("Noto Sans CJK JP"), QString()},
    {QStringLiteral("VL Gothic"), QStringLiteral("VL ゴシック")},
    {QStringLiteral("TakaoGothic"), QStringLiteral("Takaoゴシック")},
};

// The family name by which the font is installed, by any of its names; none
// where it is not. On Windows Qt also knows a font's other name as an alias
// of the listed one (hasFamily); elsewhere hasFamily would follow the font
// configuration's substitutes, which name fonts that are not there.
std::optional<QString> InstalledFamily(const FontNames& font, const QStringList& installed) {
    for (const QString& name : {font.Japanese, font.Latin}) {
        if (name.isEmpty()) {
            continue;
        }
        for (const QString& family : installed) {
            if (family.compare(name, Qt::CaseInsensitive) == 0) {
                return family;
            }
        }
    }
#ifdef Q_OS_WIN
    for (const QString& name : {font.Japanese, font.Latin}) {
        if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
            return name;
        }
    }
#endif
    return std::nullopt;
}

// Enter and Return press the button that has the focus, and only that one.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                auto* button = static_cast<QAbstractButton*>(watched);
                if (button->isEnabled() && button->isVisible()) {
                    button->click();
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

EnterPressesButton* ButtonKeys() {
    static auto* filter = new EnterPressesButton(qApp);
    return filter;
}

// A text box that takes the focus keeps its text's start in view: where the
// focus selects the whole text, the selection runs back from the end, so that
// the cursor stands on the first character.
class BoxShowsStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) {
            return QObject::eventFilter(watched, event);
        }
        auto* box = static_cast<QLineEdit*>(watched);
        static_cast<QObject*>(box)->event(event); // the box's own focus handling first
        const auto length = static_cast<int>(box->text().size());
        if (length > 0 && box->selectedText().size() == length) {
            box->setSelection(length, -length);
        }
        return true;
    }
};

BoxShowsStart* BoxFocus() {
    static auto* filter = new BoxShowsStart(qApp);
    return filter;
}

// The icon's images as constant pixel tables (see tools/gen_icon_pixels.py):
// showing a window then decodes no image file and loads no image plugin.
#include "IconPixels.inc"

struct IconImage {
    int Size;
    const std::uint32_t* Pixels;
};

constexpr IconImage kIconImages[] = {{16, kIcon16}, {32, kIcon32}, {48, kIcon48}, {64, kIcon64}};

// The icon of every window, made once as the application's icon when its
// look is installed: forms and message boxes without an icon of their own
// show the application's.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const IconImage& image : kIconImages) {
        const QImage pixels(reinterpret_cast<const uchar*>(image.Pixels), image.Size, image.Size,
                            image.Size * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

// The window frame around the client area: what the platform reports once
// the window is on screen, before that an estimate from the style.
QMargins FrameMargins(const QWidget* form) {
    const QWindow* window = form->windowHandle();
    if (window != nullptr && form->isVisible() && !window->frameMargins().isNull()) {
        return window->frameMargins();
    }
    const QStyle* style = form->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, form);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
    return {border, title + border, border, border};
}

void MoveToCentre(QWidget* form) {
    const QScreen* screen = form->screen();
    if (screen == nullptr) {
        return;
    }
    const QMargins frame = FrameMargins(form);
    const QSize outer = form->size().grownBy(frame);
    const QRect area = screen->geometry();
    const int left = area.x() + area.width() / 2 - outer.width() / 2;
    const int top = area.y() + area.height() / 2 - outer.height() / 2;
    // A window's position is that of its frame.
    form->move(left, top);
}

// Centres the form again when it is first shown, now that the platform may
// know its frame.
class CentreWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            MoveToCentre(static_cast<QWidget*>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& message) {
    if (const auto& sink = ScreenSeams().Message) {
        sink(message);
        return;
    }
    QMessageBox box(icon, kMessageTitle.toString(), message, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

namespace {

// The family the forms are set in: "ＭＳ ゴシック" where it is installed,
// else the stand-in found for it. Asking for the stand-in by name spares Qt
// a failed search for the missing family for every script of the texts.
QString FormFamily = kFormFontFamily;

} // namespace

QFont FormFont(double pointSize) {
    QFont font(FormFamily);
    font.setPointSizeF(pointSize);
    // The font's own hinting, as the game's platform draws its text: crisp
    // strokes at these small sizes, and cheaper than the auto-hinter that
    // the font configuration would choose.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void ChoosePlatform([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            return;
        }
    }
    qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

QString BundledFontFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/ipag.ttf");
}

QStringList AddBundledFont() {
    // Read here and added from memory: given the file's name, the font
    // database opens it through the system's 8-bit code page on Windows, and
    // finds nothing in a folder whose name that code page cannot spell.
    QFile file(BundledFontFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFontFromData(file.readAll()));
}

void InstallApplicationLook() {
    QStringList installed = QFontDatabase::families();
    if (const auto family = InstalledFamily(kFormFont, installed)) {
        FormFamily = *family;
    } else {
        // The font that ships beside the program, for a system that has
        // none of the stand-ins (a Windows without its Japanese fonts).
        installed << AddBundledFont();
        QStringList standIns;
        for (const FontNames& font : kFontStandIns) {
            if (const auto family = InstalledFamily(font, installed)) {
                standIns << *family;
            }
        }
        QFont::insertSubstitutions(kFormFontFamily, standIns);
        if (!standIns.isEmpty()) {
            FormFamily = standIns.front();
        }
    }
    // Every window, message boxes included, is in the form font from the
    // start: a form builds its controls in it, and no form needs the font
    // passed down to its controls afterwards.
    QApplication::setFont(FormFont(kFormFontSize));
    QApplication::setWindowIcon(ApplicationIcon());
    InstallAccessibleNames();
}

QPalette ClassicPalette() {
    const QColor face(0xC0, 0xC0, 0xC0);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x00, 0x00, 0x00);
    const QColor shadow(0x80, 0x80, 0x80);
    QPalette palette(black, face, white, shadow, shadow, black, white, white, face);
    palette.setColor(QPalette::Midlight, face);
    palette.setColor(QPalette::Shadow, black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, shadow);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, shadow);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, shadow);
    return palette;
}

void InstallClassicStyle() {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(style);
    }
    QApplication::setPalette(ClassicPalette());
}

void PrepareForm(QDialog* form) {
    form->setFixedSize(form->size());
    KeepFrameFixed(form);
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);

    const auto buttons = form->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(ButtonKeys());
        if (button->text() == QStringLiteral("←") || button->text() == QStringLiteral("→")) {
            button->setFont(FormFont(kArrowFontSize));
        }
    }
    const auto boxes = form->findChildren<QLineEdit*>();
    for (QLineEdit* box : boxes) {
        box->installEventFilter(BoxFocus());
    }
    // The desktop the forms were made for marks the focused control at all
    // times; Qt draws the mark only after a focus change by key.
    form->setAttribute(Qt::WA_KeyboardFocusChange);
    NameControls(form);
}

void ShowInBox(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

void CentreOnScreen(QWidget* form) {
    MoveToCentre(form);
    if (!form->isVisible()) {
        form->installEventFilter(new CentreWhenShown(form));
    }
}

void ShowForm(QWidget* form) {
    form->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void ShowUnexpectedError(QWidget* parent) {
    // A hidden form (a menu during its load, or while an editor is open)
    // cannot own a window on screen; the active window then does.
    QWidget* owner =
        parent != nullptr && parent->isVisible() ? parent : QApplication::activeWindow();
    Form5 form(owner);
    form.exec();
}

namespace {
bool Ending = false;
} // namespace

bool ProgramEnding() {
    return Ending;
}

void EndProgramDefault() {
    Ending = true;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible()) {
            window->hide();
        }
    }
    QCoreApplication::exit(0);
}

void EndProgram() {
    if (const auto& end = ScreenSeams().EndProgram) {
        end();
    } else {
        EndProgramDefault();
    }
}

std::optional<QString> FileWorkFailure(QStringView what, const std::function<void()>& work) {
    try {
        work();
        return std::nullopt;
    } catch (const SaveFileError& error) {
        return error.Message;
    } catch (const std::bad_alloc&) {
        return WorkFailedMessage(what, kOutOfMemoryReason.toString());
    } catch (const std::exception& error) {
        return WorkFailedMessage(what, UnexpectedErrorReason(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return WorkFailedMessage(what, kUnexpectedErrorReason.toString());
    }
}

void ShowErrorMessage(QWidget* parent, const QString& message) {
    ShowMessage(parent, QMessageBox::Critical, message);
}

void ShowInformation(QWidget* parent, const QString& message) {
    ShowMessage(parent, QMessageBox::Information, message);
}

QString ShownName(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = QLatin1Char(' ');
        }
    }
    return shown;
}

bool NameUnchanged(const Name18& name, const QString& text) {
    const QString fitted = FitText(text, static_cast<int>(SaveLayout::kNameSize));
    return fitted == name.Text() || fitted == ShownName(name.Text());
}

HourglassCursor::HourglassCursor(QWidget* form) : Form_(form) {
    if (Form_ != nullptr) {
        Form_->setCursor(Qt::WaitCursor);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

HourglassCursor::~HourglassCursor() {
    QApplication::restoreOverrideCursor();
    if (Form_ != nullptr) {
        Form_->unsetCursor();
    }
}

} // namespace Screens
