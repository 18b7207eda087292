// Form5: the unexpected-error form. A stored code that no table knows brings
// it up modally; its only button ends the program.
#pragma once

#include "ui_Form5.h"

#include <QDialog>

class Form5 : public QDialog {
    Q_OBJECT

public:
    explicit Form5(QWidget* parent = nullptr);

    // The title-bar close and Escape end the program like the button.
    void reject() override;

private:
    void EndProgramClicked(); // Command1 "プログラム終了"

    Ui::Form5 ui;
};
