#include "screens/Form3.h"
#include "ui_Form3.h"

#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"

#include <QPushButton>

Form3::Form3(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form3>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    CountBoxes = {ui->Text1, ui->Text2, ui->Text3, ui->Text4, ui->Text5};
    connect(ui->Command1, &QPushButton::clicked, this, &Form3::BackClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form3::ApplyClicked);
    Form_Load();
}

Form3::~Form3() = default;

void Form3::Form_Load() {
    Screens::CentreOnScreen(this);
    ShowItemCounts();
    // The first stop of the tab order: "戻る".
    ui->Command1->setFocus();
}

void Form3::ShowItemCounts() {
    for (std::size_t i = 0; i < CountBoxes.size(); ++i) {
        Screens::ShowInBox(CountBoxes[i], Input::NumberText(LoadedSave.Data.ItemCounts[i]));
    }
}

void Form3::BackClicked() {
    reject();
}

// Stores the boxes' counts in order; the first text that is no number ends
// the pass, keeping what was stored before it. The boxes then show the
// stored counts, the bad text and those after it included.
void Form3::ApplyClicked() {
    for (std::size_t i = 0; i < CountBoxes.size(); ++i) {
        const auto value = Input::TextToInt16(CountBoxes[i]->text());
        if (!value) {
            break;
        }
        LoadedSave.Data.ItemCounts[i] = Input::ClampItemCount(*value);
    }
    ShowItemCounts();
}
