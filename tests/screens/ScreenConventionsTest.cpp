// What every form shares: size, window style, icon, fonts, keys, centring,
// the hourglass pointer, the unexpected-error form and the end of the
// program.
#include "screens/ScreenConventions.h"
#include "ScreenTestSupport.h"
#include "screens/Form1.h"
#include "screens/Form2.h"
#include "screens/Form5.h"
#include "screens/LoadedSave.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ios>
#include <memory>

namespace {

// One row of the form table. Make is a factory and not a ready form, because the table is a static
// built before main() and Qt allows no widget before the QApplication exists; each test thus also
// gets a fresh form, made after its SetUp.
struct FormCase {
    const char* Name;
    std::function<std::unique_ptr<QDialog>()> Make;
    // The size without the window frame, in pixels: Form1's 323 stands for 323 × 15 = 4845 twips.
    QSize ClientSize; // twips / 15
    const char* Caption;
};

// Captions are compared character for character, so their full-width letters and spaces count:
// Form1's has one full-width space before "for", Form2's two ordinary spaces before "Main".
const FormCase kForms[] = {
    {"Form1",
     [] { return std::make_unique<Form1>(); },
     {323, 353},
     "ＶＯＲＭＥＬデータエディタ　for Windows95"},
    {"Form2",
     [] { return std::make_unique<Form2>(); },
     {367, 324},
     "ＶＯＲＭＥＬデータエディタ  Main"},
    {"Form5", [] { return std::make_unique<Form5>(); }, {314, 180}, "おや？"},
};

class FormLook : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave = OpenSave{};
    }
};

TEST_P(FormLook, FixedSizeCaptionStyleIconAndFont) {
    const FormCase& c = GetParam();
    const auto form = c.Make();
    EXPECT_EQ(form->objectName(), QString::fromLatin1(c.Name));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.Caption));
    // Qt has no single "fixed size" property to read: the size is fixed when the minimum and the
    // maximum both equal it.
    EXPECT_EQ(form->size(), c.ClientSize);
    EXPECT_EQ(form->minimumSize(), c.ClientSize);
    EXPECT_EQ(form->maximumSize(), c.ClientSize);

    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    // The focus mark is drawn from the first paint, as after a key press.
    EXPECT_TRUE(form->testAttribute(Qt::WA_KeyboardFocusChange));

    EXPECT_FALSE(form->windowIcon().isNull());
    // QIcon has no comparison of its own, so both icons are drawn at 32 pixels and the pictures
    // compared.
    EXPECT_EQ(form->windowIcon().pixmap(32).toImage(),
              QApplication::windowIcon().pixmap(32).toImage());

    // The family depends on the fonts of the machine, so it is checked against what FormFont picks
    // here, not against a literal name.
    EXPECT_EQ(form->font().family(), Screens::FormFont(9.75).family());
    EXPECT_DOUBLE_EQ(form->font().pointSizeF(), 9.75);
    EXPECT_EQ(form->font().hintingPreference(), QFont::PreferFullHinting);
    // Qt makes push buttons in a dialog auto-default, which lets Enter press a button that has no
    // focus. Each button must have this switched off for the Enter rules tested in FormKeys below
    // to hold on the real forms.
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 9.75) << button->objectName().toStdString();
    }
}

// The form's name becomes the end of the test's name (".../Form1"), so names in the table must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, FormLook, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.Name); });

// The icon's pixel tables are written from the PNG files that are also
// installed for the desktop; a table that was not rewritten after a change
// of its file would give the windows another icon than the menus.
TEST(WindowIcon, EachSizeIsItsPngFile) {
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    for (int size : {16, 32, 48, 64}) {
        const QString path = QStringLiteral(VORMEL_ICON_DIR "/vormel-editor-%1.png").arg(size);
        const QImage file(path);
        // A PNG that is missing or can't be read gives an empty image of size 0 × 0, so this stops
        // here with the path instead of comparing nothing.
        ASSERT_EQ(file.size(), QSize(size, size)) << path.toStdString();
        // Without this check a missing size could go unnoticed, as QIcon scales a larger picture
        // down to the size asked for.
        EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(size, size)));
        const QImage shown = QApplication::windowIcon().pixmap(size).toImage();
        // QImage's comparison also looks at the pixel format, and the two images come from
        // different sources, so both are brought to one format first.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  file.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << path.toStdString();
    }
}

TEST(FormFonts, ArrowButtonsAreLargerAndForm5HeadingHasItsOwnSize) {
    ScreenTest::Reset();
    QDialog dialog;
    auto* left = new QPushButton(QStringLiteral("←"), &dialog);
    auto* right = new QPushButton(QStringLiteral("→"), &dialog);
    auto* other = new QPushButton(QStringLiteral("戻る"), &dialog);
    // The buttons must exist before this call, as in KeyDialog below, since it is what sets their
    // fonts.
    Screens::PrepareForm(&dialog);
    EXPECT_DOUBLE_EQ(left->font().pointSizeF(), 15.75);
    EXPECT_DOUBLE_EQ(right->font().pointSizeF(), 15.75);
    EXPECT_DOUBLE_EQ(other->font().pointSizeF(), 9.75);

    Form5 form5;
    EXPECT_DOUBLE_EQ(ScreenTest::Find<QLabel>(&form5, "Label1")->font().pointSizeF(), 11.25);
    EXPECT_DOUBLE_EQ(ScreenTest::Find<QLabel>(&form5, "Label2")->font().pointSizeF(), 9.75);
}

// IPA Gothic by either of its names: Linux lists it as "IPAGothic", a
// Japanese Windows as "IPAゴシック".
bool IsIpaGothic(const QString& family) {
    return family == QStringLiteral("IPAGothic") || family == QStringLiteral("IPAゴシック");
}

TEST(FormFonts, JapaneseFontStandsInForMsGothic) {
    if (QFontDatabase::hasFamily(QStringLiteral("ＭＳ ゴシック")) &&
        QFontDatabase::families().contains(QStringLiteral("ＭＳ ゴシック"))) {
        GTEST_SKIP() << "ＭＳ ゴシック is installed";
    }
    // The font file that ships beside the program (here beside the test) is
    // one of the stand-ins, by the names it has. The Windows build also runs
    // this from a folder whose name the system's code page cannot spell.
    const QString file = Screens::BundledFontFile();
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const QStringList shipped = Screens::AddBundledFont();
    ASSERT_FALSE(shipped.isEmpty()) << file.toStdString();
    EXPECT_TRUE(IsIpaGothic(shipped.front())) << shipped.front().toStdString();

    // The forms ask for the stand-in itself, by the name it is listed by,
    // and have a glyph for every character of their captions: no boxes.
    const QFont font = Screens::FormFont(9.75);
    EXPECT_TRUE(IsIpaGothic(font.family())) << font.family().toStdString();
    EXPECT_TRUE(IsIpaGothic(QFontInfo(font).family())) << QFontInfo(font).family().toStdString();
    const QFontMetrics metrics(font);
    for (const FormCase& form : kForms) {
        for (const char32_t c : QString::fromUtf8(form.Caption).toUcs4()) {
            EXPECT_TRUE(metrics.inFontUcs4(c)) << form.Name << ": U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("ＭＳ ゴシック"))
                    .contains(Screens::FormFont(9.75).family(), Qt::CaseInsensitive));
    // Message boxes, which are no forms, are set in the form font too.
    const QMessageBox box;
    EXPECT_EQ(box.font(), Screens::FormFont(9.75));
}

// A dialog with two buttons and a text box, each click counted, and its
// closes counted.
class KeyDialog : public QDialog {
public:
    KeyDialog() {
        First = new QPushButton(QStringLiteral("一"), this);
        Second = new QPushButton(QStringLiteral("二"), this);
        Second->move(0, 40);
        Text = new QLineEdit(this);
        Text->move(0, 80);
        resize(200, 120);
        // Called once all children are in place, so that what it sets up for the controls reaches
        // them.
        Screens::PrepareForm(this);
        connect(First, &QPushButton::clicked, this, [this] { ++FirstClicks; });
        connect(Second, &QPushButton::clicked, this, [this] { ++SecondClicks; });
    }
    // Counts and does not call QDialog::reject(), so the dialog stays open and one test can send
    // Escape several times.
    void reject() override { ++Rejects; }

    // The three controls belong to the dialog as their parent, which deletes them.
    QPushButton* First;
    QPushButton* Second;
    QLineEdit* Text;
    int FirstClicks = 0;
    int SecondClicks = 0;
    int Rejects = 0;
};

// The key goes to the second button, so a click on the first would show that Enter still reaches a
// default button.
TEST(FormKeys, EnterPressesOnlyTheFocusedButton) {
    KeyDialog dialog;
    dialog.show();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        dialog.FirstClicks = dialog.SecondClicks = 0;
        QTest::keyClick(dialog.Second, key);
        EXPECT_EQ(dialog.FirstClicks, 0);
        EXPECT_EQ(dialog.SecondClicks, 1);
    }
}

TEST(FormKeys, EnterInATextBoxPressesNothing) {
    KeyDialog dialog;
    dialog.show();
    QTest::keyClick(dialog.Text, Qt::Key_Return);
    QTest::keyClick(dialog.Text, Qt::Key_Enter);
    // Counts never go down, so a sum of zero means that neither button was pressed.
    EXPECT_EQ(dialog.FirstClicks + dialog.SecondClicks, 0);
    EXPECT_EQ(dialog.Rejects, 0);
}

TEST(FormKeys, EnterOnADisabledButtonPressesNothing) {
    KeyDialog dialog;
    dialog.show();
    dialog.First->setEnabled(false);
    QTest::keyClick(dialog.First, Qt::Key_Return);
    // The sum covers the second button too: the key must not pass from the disabled button to
    // another one.
    EXPECT_EQ(dialog.FirstClicks + dialog.SecondClicks, 0);
}

TEST(FormKeys, EscapeFromAnyControlActsAsTheClose) {
    KeyDialog dialog;
    dialog.show();
    QTest::keyClick(dialog.First, Qt::Key_Escape);
    QTest::keyClick(dialog.Text, Qt::Key_Escape);
    EXPECT_EQ(dialog.Rejects, 2);
    EXPECT_EQ(dialog.FirstClicks + dialog.SecondClicks, 0);
}

// Outer frame centred on the screen, within the rounding of halves.
void ExpectCentred(const QWidget& form) {
    // The whole screen, not the part left free by a task bar.
    const QRect screen = form.screen()->geometry();
    const QRect frame = form.frameGeometry();
    // One pixel is allowed because halves are rounded: a frame 314 wide on a screen 1023 wide may
    // run from 354 to 667, with its centre at 510 against the screen's 511.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

TEST(Centring, FormIsCentredByItsOuterSizeOnceShown) {
    ScreenTest::Reset();
    Form5 form;
    form.show();
    ExpectCentred(form);
}

TEST(Centring, CentringAShownFormUsesItsFrame) {
    ScreenTest::Reset();
    Form5 form;
    form.show();
    // Moved to the corner first, so that the check can't pass on the centring done when the form
    // was shown.
    form.move(0, 0);
    Screens::CentreOnScreen(&form);
    ExpectCentred(form);
}

TEST(Hourglass, WaitPointerOverTheFormWhileItLives) {
    QDialog form;
    {
        // The inner block sets the pointer's lifetime: the destructor at its end must undo both
        // the form's own cursor and the application-wide one.
        Screens::HourglassCursor hourglass(&form);
        EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
        // Null when no override is set, and the next line dereferences it.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    // Null means the stack of override cursors is empty again, so each push was matched by a pop.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UnexpectedError, Form5EndsTheProgramThroughItsButton) {
    ScreenTest::Reset();
    Screens::ShowUnexpectedError(nullptr);
    EXPECT_EQ(ScreenTest::UnexpectedErrorShown, 1);
    // The end of the program is counted here instead of carried out, so the test process goes on.
    // Exactly one call is expected for one error.
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
}

TEST(UnexpectedError, Form5TextsAndItsCloseEndTheProgramToo) {
    ScreenTest::Reset();
    Form5 form;
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, "Label1")->text(),
              QStringLiteral("予期せぬエラーが発生いたしました。"));
    EXPECT_EQ(ScreenTest::Find<QLabel>(&form, "Label2")->text(),
              QStringLiteral("強制終了します。"));
    EXPECT_EQ(ScreenTest::Find<QPushButton>(&form, "Command1")->text(),
              QStringLiteral("プログラム終了"));

    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(ScreenTest::EndProgramCalls, 1);
    EXPECT_FALSE(form.isVisible());

    // Escape has hidden the form, so it is shown again for the second way out. The count runs on
    // without a reset: 1 after Escape, 2 after the close, so neither way may end the program
    // twice.
    form.show();
    form.close();
    EXPECT_EQ(ScreenTest::EndProgramCalls, 2);
    EXPECT_FALSE(form.isVisible());
}

TEST(Messages, GoToTheSinkWhenOneIsSet) {
    ScreenTest::Reset();
    Screens::ShowErrorMessage(nullptr, QStringLiteral("エラー"));
    Screens::ShowInformation(nullptr, QStringLiteral("お知らせ"));
    // Both kinds of message land in one list in the order of the calls.
    EXPECT_EQ(ScreenTest::Messages,
              QStringList({QStringLiteral("エラー"), QStringLiteral("お知らせ")}));
}

// The real end of the program, run inside the application's own event loop
// as in main(): every window goes and the modal loop inside returns too.
TEST(EndProgram, DefaultHidesEveryWindowAndEndsNestedLoops) {
    ScreenTest::Reset();
    QDialog outer;
    outer.show();
    bool modalReturned = false;
    bool innerWasVisible = false;
    // A timer of zero fires only when an event loop runs, so this body waits for the exec() below.
    // The inner timer likewise waits for inner.exec(), which puts EndProgramDefault two loops
    // deep.
    QTimer::singleShot(0, &outer, [&] {
        QDialog inner;
        QTimer::singleShot(0, &inner, [&] {
            innerWasVisible = inner.isVisible();
            Screens::EndProgramDefault();
        });
        inner.exec();
        // Reached only if the inner loop returns; the outer exec() can't return before this body
        // has finished.
        modalReturned = true;
        EXPECT_FALSE(inner.isVisible());
    });
    EXPECT_EQ(QApplication::exec(), 0);
    // Shows that the modal dialog was really open when the program was ended, without which the
    // checks of its closing would prove nothing.
    EXPECT_TRUE(innerWasVisible);
    EXPECT_TRUE(modalReturned);
    EXPECT_FALSE(outer.isVisible());
}

} // namespace
