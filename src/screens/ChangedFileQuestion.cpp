#include "screens/ChangedFileQuestion.h"

#include "screens/ScreenTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Screens {

std::function<bool(const QString& question)> QuestionSink;

bool ConfirmWriteIntoChangedFile(QWidget* parent) {
    const QString question = kChangedFileQuestion.toString();
    if (QuestionSink) {
        return QuestionSink(question);
    }
    QMessageBox box(QMessageBox::Question, kMessageTitle.toString(), question,
                    QMessageBox::NoButton, parent); // in the application's font: the form font
    QPushButton* write = box.addButton(kWriteAnswer.toString(), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(kStopAnswer.toString(), QMessageBox::RejectRole);
    box.setDefaultButton(stop);
    box.setEscapeButton(stop);
    // The question may come under the hourglass of a scenario change: the
    // user answers with the normal pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    return box.clickedButton() == write;
}

} // namespace Screens
