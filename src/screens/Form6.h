// Form6: the battleship records of the open save, one at a time: ship type,
// AP and EXP.
#pragma once

#include "ui_Form6.h"

#include <QDialog>
#include <QLabel>
#include <array>

class Form6 : public QDialog {
    Q_OBJECT

public:
    explicit Form6(QWidget* parent = nullptr);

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

    Ui::Form6 ui;
    std::array<QLabel*, 4> Label1{};
};
