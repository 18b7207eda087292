// Form3: the five item counts of the open save.
#pragma once

#include "ui_Form3.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <array>

class Form3 : public QDialog {
    Q_OBJECT

public:
    explicit Form3(QWidget* parent = nullptr);

private:
    void Form_Load();
    void ShowItemCounts();
    void BackClicked();  // Command1 "戻る"
    void ApplyClicked(); // Command2 "数値変更"

    Ui::Form3 ui;
    std::array<QLabel*, 6> Label1{};
    // Text1..Text5, one box per count in the file's order.
    std::array<QLineEdit*, 5> CountBoxes{};
};
