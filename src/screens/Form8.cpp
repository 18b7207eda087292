#include "screens/Form8.h"
#include "ui_Form8.h"

#include "catalogues/StatusWords.h"
#include "format/SaveImage.h"
#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/RecordEditors.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QPushButton>

namespace {

constexpr int kLastFleet = SaveLayout::kFleetCount - 1;

} // namespace

Form8::Form8(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form8>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    Label1 = {ui->Label1_0,  ui->Label1_1,  ui->Label1_2,  ui->Label1_3,  ui->Label1_4,
              ui->Label1_5,  ui->Label1_6,  ui->Label1_7,  ui->Label1_8,  nullptr,
              nullptr,       ui->Label1_11, ui->Label1_12, ui->Label1_13, ui->Label1_14,
              ui->Label1_15, ui->Label1_16};
    connect(ui->Command1, &QPushButton::clicked, this, &Form8::BackClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form8::RenameClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &Form8::PreviousClicked);
    connect(ui->Command4, &QPushButton::clicked, this, &Form8::NextClicked);
    // The screen opens with the focus in the name box, the first of its tab
    // order.
    ui->Text1->setFocus();
    Form_Load();
}

Form8::~Form8() = default;

void Form8::Form_Load() {
    Screens::CentreOnScreen(this);
    LoadedSave.Data.RecordCursor = 0;
    ShowFleet();
}

// "戻る": back to the main menu; an edit not applied is dropped.
void Form8::BackClicked() {
    reject();
}

// "名称変更": the text box becomes the name of the fleet on screen.
void Form8::RenameClicked() {
    const int f = LoadedSave.Data.RecordCursor;
    if (Screens::NameUnchanged(LoadedSave.Data.Fleet.Name[f], ui->Text1->text())) {
        return; // the stored bytes stay, also those that do not read as text
    }
    if (const auto refused = RenameFleet(LoadedSave.Data, f, ui->Text1->text()); !refused.empty()) {
        Screens::ShowErrorMessage(this, Screens::UnusableNameCharactersMessage(refused));
    }
}

// "←": the previous fleet; at 0 the same one, shown afresh.
void Form8::PreviousClicked() {
    Screens::StepToPreviousRecord([this] { ShowFleet(); });
}

// "→": the next fleet, unless it is the last one or the next entry holds no
// fleet; that entry ends the range the screen steps through.
void Form8::NextClicked() {
    Screens::StepToNextRecord(
        kLastFleet, [this] { ShowFleet(); },
        [](int f) { return LoadedSave.Data.Fleet.ShipNo[f] == kNoFleet; });
}

void Form8::ShowFleet() {
    const int f = LoadedSave.Data.RecordCursor;
    const FleetTable& fleet = LoadedSave.Data.Fleet;
    Label1[6]->setText(Input::NumberText(fleet.ShipNo[f]));
    Screens::ShowInBox(ui->Text1, Screens::ShownName(fleet.Name[f].Text()));
    Label1[3]->setText(Input::NumberText(fleet.X[f]));
    Label1[4]->setText(Input::NumberText(fleet.Y[f]));
    // A status without a word leaves the word shown before.
    if (const auto word = FleetStatusWord(fleet.Status[f])) {
        Label1[8]->setText(word->toString());
    }
    ShowPlatoonName(Label1[14], fleet.Platoon1[f]);
    ShowPlatoonName(Label1[15], fleet.Platoon2[f]);
    ShowPlatoonName(Label1[16], fleet.Platoon3[f]);
}

// The name of one platoon of the fleet; an empty slot, or one that is no
// platoon index, shows the empty-slot dashes.
void Form8::ShowPlatoonName(QLabel* label, std::uint8_t platoon) {
    if (platoon == kEmptySlot || platoon >= SaveLayout::kPlatoonCount) {
        label->setText(kEmptySlotDashes.toString());
        return;
    }
    label->setText(Screens::ShownName(LoadedSave.Data.Platoon.Name[platoon].Text()));
}
