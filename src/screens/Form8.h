// Form8: the fleet name screen. Steps through the fleets of the loaded save
// one at a time, shows what the save holds about each, and renames them.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;

namespace Ui {
class Form8;
}

class Form8 : public QDialog {
    Q_OBJECT

public:
    explicit Form8(QWidget* parent = nullptr);
    ~Form8() override;

private:
    void Form_Load();
    void BackClicked();     // Command1 "戻る"
    void RenameClicked();   // Command2 "名称変更"
    void PreviousClicked(); // Command3 "←"
    void NextClicked();     // Command4 "→"

    // Shows the fleet at RecordCursor.
    void ShowFleet();
    static void ShowPlatoonName(QLabel* label, std::uint8_t platoon);

    std::unique_ptr<Ui::Form8> ui;
    // The label array Label1(0) to Label1(16); the design has no Label1(9)
    // and no Label1(10), so those entries stay null.
    std::array<QLabel*, 17> Label1{};
};
