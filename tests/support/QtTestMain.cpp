// main() of the screen tests: a QApplication on the offscreen platform, the
// program's look installed as at start, and the end of the program observed
// instead of carried out.
#include "ScreenTestSupport.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenSeams.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // ctest's presets put every test on the offscreen platform; this is for a
    // screen test program started by hand (build/default/tests/screens/...),
    // which then opens no window either, whatever platform the desktop sets.
#if defined(Q_OS_WIN) && defined(VORMEL_TEST_ON_NATIVE_PLATFORM)
    // Text measured as the editor's own windows set it: the Windows
    // platform with the editor's font engine (under Wine, on its X display).
    qunsetenv("QT_QPA_PLATFORM");
    Screens::ChoosePlatform(argc, argv);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Screens::InstallApplicationLook();
    ScreenTest::InstallObservers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <QAbstractButton>
#include <QEvent>

namespace {

// Answers Form5 as a user would: by pressing its only button.
class Form5Answerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Form5")) {
            ++ScreenTest::UnexpectedErrorShown;
            auto* form = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, form, [form] {
                if (auto* button = form->findChild<QAbstractButton*>(QStringLiteral("Command1"))) {
                    button->click();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ScreenTest::InstallObservers() {
    ScreenSeams().EndProgram = [] { ++EndProgramCalls; };
    ScreenSeams().Message = [](const QString& message) { Messages << message; };
    // A question no test expects shows among the messages (and is answered
    // with its first answer, 「書き込む」 or 「保存して…」) instead of waiting
    // for a click.
    ScreenSeams().Question = [](const QString& question, const QStringList&) {
        Messages << question;
        return 0;
    };
    qApp->installEventFilter(new Form5Answerer(qApp));
}
