// Form3: the five item counts of the open save.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <memory>

namespace Ui {
class Form3;
}

class Form3 : public QDialog {
    Q_OBJECT

public:
    explicit Form3(QWidget* parent = nullptr);
    ~Form3() override;

private:
    void Form_Load();
    void ShowItemCounts();
    void BackClicked();  // Command1 "戻る"
    void ApplyClicked(); // Command2 "数値変更"

    std::unique_ptr<Ui::Form3> ui;
    // Text1..Text5, one box per count in the file's order.
    std::array<QLineEdit*, 5> CountBoxes{};
};
