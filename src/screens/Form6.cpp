#include "screens/Form6.h"
#include "ui_Form6.h"

#include "catalogues/EditableFields.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/RecordEditors.h"
#include "screens/ScreenConventions.h"

#include <QPushButton>

namespace {

constexpr int kLastRecord = SaveLayout::kBattleshipCount - 1;

bool ShownIsEmptySlot() {
    return !HoldsRecord(SaveTable::Battleship, LoadedSave.Data, LoadedSave.Data.RecordCursor);
}

} // namespace

Form6::Form6(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form6>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    // A typed name is taken as typed, never completed to a listed one.
    ui->Combo1->setCompleter(nullptr);
    connect(ui->Command1, &QPushButton::clicked, this, &Form6::BackClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form6::ApplyClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &Form6::PreviousClicked);
    connect(ui->Command4, &QPushButton::clicked, this, &Form6::NextClicked);
    Form_Load();
}

Form6::~Form6() = default;

void Form6::Form_Load() {
    Screens::CentreOnScreen(this);
    LoadedSave.Data.RecordCursor = 0;
    // The list position of a name is its code. Filling the list leaves the
    // text field empty until a record's type is shown.
    const QString designedText = ui->Combo1->currentText();
    ui->Combo1->addItems(ShipTypeNames());
    ui->Combo1->setCurrentIndex(-1);
    ui->Combo1->setEditText(designedText);
    ShowRecord();
    // The first stop of the tab order: the type list, or "戻る" while the
    // list is hidden.
    if (ui->Combo1->isHidden()) {
        ui->Command1->setFocus();
    } else {
        ui->Combo1->setFocus();
    }
}

void Form6::SetEditControlsVisible(bool visible) {
    ui->Combo1->setVisible(visible);
    ui->Text1->setVisible(visible);
    ui->Text2->setVisible(visible);
}

void Form6::ShowBattleship() {
    const int n = LoadedSave.Data.RecordCursor;
    ui->Label2->setText(Input::NumberText(LoadedSave.Data.Battleship.RegNo[n]));
    Screens::ShowApExp(ui->Text1, ui->Text2, LoadedSave.Data.Battleship.Ap[n],
                       LoadedSave.Data.Battleship.Exp[n]);
    ShowShipType();
}

// The type list shows the name of the record's ship type. An empty slot
// leaves it as it is; a code without a ship type brings up Form5.
void Form6::ShowShipType() {
    const std::uint8_t code = LoadedSave.Data.Battleship.ShipType[LoadedSave.Data.RecordCursor];
    if (ShipTypeByCode(code)) {
        ui->Combo1->setCurrentIndex(code);
    } else if (code != kEmptySlot) {
        Screens::ShowUnexpectedError(this);
    }
}

void Form6::BackClicked() {
    reject();
}

// Stores type, AP and EXP of the shown record, in that order. A value box
// whose text is no number ends the pass there, keeping what was stored
// before it; the boxes then show the stored values.
void Form6::ApplyClicked() {
    if (ShownIsEmptySlot()) {
        return;
    }
    const int n = LoadedSave.Data.RecordCursor;
    if (const auto code = ShipTypeByName(ui->Combo1->currentText())) {
        LoadedSave.Data.Battleship.ShipType[n] = *code;
    }
    Screens::StoreApExp(ui->Text1, ui->Text2, LoadedSave.Data.Battleship.Ap[n],
                        LoadedSave.Data.Battleship.Exp[n]);
    ShowShipType();
    Screens::ShowApExp(ui->Text1, ui->Text2, LoadedSave.Data.Battleship.Ap[n],
                       LoadedSave.Data.Battleship.Exp[n]);
}

// The arrows show every record, empty slots included, with the edit controls
// hidden on an empty one. Stepping drops whatever was typed.
void Form6::PreviousClicked() {
    Screens::StepToPreviousRecord([this] { ShowRecord(); });
}

void Form6::NextClicked() {
    Screens::StepToNextRecord(kLastRecord, [this] { ShowRecord(); });
}

// The edit controls show unless the record is an empty slot; then the record
// is shown.
void Form6::ShowRecord() {
    SetEditControlsVisible(!ShownIsEmptySlot());
    ShowBattleship();
}
