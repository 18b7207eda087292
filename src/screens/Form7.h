// Form7: the MS platoon name screen. Steps through the platoons of the loaded
// save one at a time, shows what the save holds about each, and renames them.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;

namespace Ui {
class Form7;
}

class Form7 : public QDialog {
    Q_OBJECT

public:
    explicit Form7(QWidget* parent = nullptr);
    ~Form7() override;

private:
    void Form_Load();
    void BackClicked();     // Command1 "戻る"
    void RenameClicked();   // Command2 "名称変更"
    void PreviousClicked(); // Command3 "←"
    void NextClicked();     // Command4 "→"

    // Shows the platoon at RecordCursor.
    void ShowPlatoon();
    void ShowHomeShip(std::uint8_t homeShip);
    void ShowMember(QLabel* label, std::uint8_t ms);

    std::unique_ptr<Ui::Form7> ui;
    std::array<QLabel*, 18> Label1{};
};
