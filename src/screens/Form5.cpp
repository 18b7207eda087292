/*
 * The button and reject() both lead to EndProgramClicked, which calls EndProgram and then finishes
 * the dialog.
 */
#include "screens/Form5.h"
#include "ui_Form5.h"

#include "screens/ScreenConventions.h"

Form5::Form5(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form5>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    ui->Label1->setFont(Screens::FormFont(11.25));
    connect(ui->Command1, &QPushButton::clicked, this, &Form5::EndProgramClicked);

    Screens::CentreOnScreen(this);
}

Form5::~Form5() = default;

void Form5::reject() {
    EndProgramClicked();
}

// "プログラム終了": the program ends at once; nothing is saved.
void Form5::EndProgramClicked() {
    Screens::EndProgram();
    // Closes through done(), since reject() is overridden to call this method and would recurse.
    done(QDialog::Accepted);
}
