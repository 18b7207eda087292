// Form4: the MS records of the open save, one at a time: unit type, AP and
// EXP.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Form4;
}

class Form4 : public QDialog {
    Q_OBJECT

public:
    explicit Form4(QWidget* parent = nullptr);
    ~Form4() override;

private:
    void Form_Load();
    void ShowMsRecord();
    void ShowUnitType();
    void ApplyClicked();    // Command1 "数値変更"
    void BackClicked();     // Command2 "戻る"
    void PreviousClicked(); // Command3 "←"
    void NextClicked();     // Command4 "→"

    std::unique_ptr<Ui::Form4> ui;
};
