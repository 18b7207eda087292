/*
 * Puts a question with a list of answers to the user and returns the index of the one chosen. A
 * function set in ScreenSeams().Question answers in place of the message box.
 * ConfirmWriteIntoChangedFile builds on Ask and takes index 0 as consent, so its writing answer
 * must stay first.
 */
#include "screens/ChangedFileQuestion.h"

#include "screens/ScreenSeams.h"
#include "screens/ScreenTexts.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>

namespace Screens {

int Ask(QWidget* parent, const QString& question, const QStringList& answers) {
    if (const auto& ask = ScreenSeams().Question) {
        return ask(question, answers);
    }
    QMessageBox box(QMessageBox::Question, kMessageTitle.toString(), question,
                    QMessageBox::NoButton, parent); // in the application's font: the form font
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The last place is tested first, so a lone answer gets the reject role. Three answers get
        // accept, destructive and reject.
        const auto role = i == answers.size() - 1 ? QMessageBox::RejectRole
                          : i == 0                ? QMessageBox::AcceptRole
                                                  : QMessageBox::DestructiveRole;
        buttons << box.addButton(answers[i], role);
    }
    // Needs at least one answer: back() of an empty list is undefined.
    box.setDefaultButton(buttons.back());
    box.setEscapeButton(buttons.back());
    // The question may come under the hourglass of a scenario change: the
    // user answers with the normal pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    // A button not in the list gives -1, which counts as the last answer.
    const auto answered = buttons.indexOf(box.clickedButton());
    return answered < 0 ? static_cast<int>(answers.size() - 1) : static_cast<int>(answered);
}

bool ConfirmWriteIntoChangedFile(QWidget* parent, QStringView question) {
    return Ask(parent, question.toString(), {kWriteAnswer.toString(), kStopAnswer.toString()}) == 0;
}

} // namespace Screens
