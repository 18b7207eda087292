#include "screens/ChangedFileQuestion.h"

#include "screens/ScreenTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Screens {

std::function<bool(const QString& question)> QuestionSink;

bool AskBeforeWriting(QWidget* parent, const QString& question, const QString& goAhead,
                      const QString& stop) {
    if (QuestionSink) {
        return QuestionSink(question);
    }
    QMessageBox box(QMessageBox::Question, kMessageTitle.toString(), question,
                    QMessageBox::NoButton, parent); // in the application's font: the form font
    QPushButton* yes = box.addButton(goAhead, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(stop, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    // The question may come under the hourglass of a scenario change: the
    // user answers with the normal pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    return box.clickedButton() == yes;
}

bool ConfirmWriteIntoChangedFile(QWidget* parent) {
    return AskBeforeWriting(parent, kChangedFileQuestion.toString(), kWriteAnswer.toString(),
                            kStopAnswer.toString());
}

} // namespace Screens
