// The floor of the start-up benchmark: a bare Qt window with one label,
// shown, ending after its first paint. Whatever the editor's start-up costs
// beyond this is its own.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

// Ends the event loop once the watched widget has painted.
class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !Quitting) {
            Quitting = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool Quitting = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The editor's caption, so that the floor loads a Japanese font too.
    QLabel label(QStringLiteral("ＶＯＲＭＥＬ"));
    QuitAfterFirstPaint quitter;
    label.installEventFilter(&quitter);
    label.show();
    return QApplication::exec();
}
