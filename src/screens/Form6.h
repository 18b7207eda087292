// Form6: the battleship records of the open save, one at a time: ship type,
// AP and EXP.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Form6;
}

class Form6 : public QDialog {
    Q_OBJECT

public:
    explicit Form6(QWidget* parent = nullptr);
    ~Form6() override;

private:
    void Form_Load();
    void ShowBattleship();
    void ShowShipType();
    void SetEditControlsVisible(bool visible);
    void ShowRecord();
    void BackClicked();     // Command1 "戻る"
    void ApplyClicked();    // Command2 "数値変更"
    void PreviousClicked(); // Command3 "←"
    void NextClicked();     // Command4 "→"

    std::unique_ptr<Ui::Form6> ui;
};
