// Form9: scenario change. The picked scenario's snapshot is written into the
// save file at once, without "データセーブ".
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Form9;
}

class Form9 : public QDialog {
    Q_OBJECT

public:
    explicit Form9(QWidget* parent = nullptr);
    ~Form9() override;

    // The title-bar close and Escape go back like "戻る".
    void reject() override;

signals:
    // "戻る", before the form goes: the main menu refreshes its scenario
    // summary.
    void Returning();

private:
    void Form_Load();
    void BackClicked();  // Command1 "戻る"
    void ApplyClicked(); // Command2 "決定"

    std::unique_ptr<Ui::Form9> ui;
};
