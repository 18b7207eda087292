// Form5: the unexpected-error form. A stored code that no table knows brings
// it up modally; its only button ends the program.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Form5;
}

class Form5 : public QDialog {
    Q_OBJECT

public:
    explicit Form5(QWidget* parent = nullptr);
    ~Form5() override;

    // The title-bar close and Escape end the program like the button.
    void reject() override;

private:
    void EndProgramClicked(); // Command1 "プログラム終了"

    std::unique_ptr<Ui::Form5> ui;
};
