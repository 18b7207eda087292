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
    void Command1_Click(); // "戻る"
    void Command2_Click(); // "数値変更"
    void Command3_Click(); // "←"
    void Command4_Click(); // "→"

    Ui::Form6 ui;
    std::array<QLabel*, 4> Label1{};
};
