#include "Form6.h"

#include "LoadedSave.h"
#include "ScreenConventions.h"
#include "ShipTypeCatalogue.h"
#include "StatusWords.h"

#include <QPushButton>

namespace {

constexpr int kLastRecord = SaveLayout::kBattleshipCount - 1;

bool ShownIsEmptySlot() {
    return LoadedSave.Battleship.ShipType[LoadedSave.RecordCursor] == kEmptySlot;
}

} // namespace

Form6::Form6(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    Screens::PrepareForm(this);
    Label1 = {ui.Label1_0, ui.Label1_1, ui.Label1_2, ui.Label1_3};
    // A typed name is taken as typed, never completed to a listed one.
    ui.Combo1->setCompleter(nullptr);
    connect(ui.Command1, &QPushButton::clicked, this, &Form6::Command1_Click);
    connect(ui.Command2, &QPushButton::clicked, this, &Form6::Command2_Click);
    connect(ui.Command3, &QPushButton::clicked, this, &Form6::Command3_Click);
    connect(ui.Command4, &QPushButton::clicked, this, &Form6::Command4_Click);
    Form_Load();
}

void Form6::Form_Load() {
    Screens::CentreOnScreen(this);
    LoadedSave.RecordCursor = 0;
    // The list position of a name is its code. Filling the list leaves the
    // text field empty until a record's type is shown.
    const QString designedText = ui.Combo1->currentText();
    ui.Combo1->addItems(ShipTypeNames());
    ui.Combo1->setCurrentIndex(-1);
    ui.Combo1->setEditText(designedText);
    if (ShownIsEmptySlot()) {
        SetEditControlsVisible(false);
    }
    ShowBattleship();
    // The first stop of the tab order: the type list, or "戻る" while the
    // list is hidden.
    if (ui.Combo1->isHidden()) {
        ui.Command1->setFocus();
    } else {
        ui.Combo1->setFocus();
    }
}

void Form6::SetEditControlsVisible(bool visible) {
    ui.Combo1->setVisible(visible);
    ui.Text1->setVisible(visible);
    ui.Text2->setVisible(visible);
}

void Form6::ShowBattleship() {
    const int n = LoadedSave.RecordCursor;
    ui.Label2->setText(Screens::NumberText(LoadedSave.Battleship.RegNo[n]));
    Screens::ShowInBox(ui.Text1, Screens::NumberText(LoadedSave.Battleship.Ap[n]));
    Screens::ShowInBox(ui.Text2, Screens::NumberText(LoadedSave.Battleship.Exp[n]));
    ShowShipType();
}

// The type list shows the name of the record's ship type. An empty slot
// leaves it as it is; a code without a ship type brings up Form5.
void Form6::ShowShipType() {
    const std::uint8_t code = LoadedSave.Battleship.ShipType[LoadedSave.RecordCursor];
    if (ShipTypeByCode(code)) {
        ui.Combo1->setCurrentIndex(code);
    } else if (code != kEmptySlot) {
        Screens::ShowUnexpectedError(this);
    }
}

void Form6::Command1_Click() {
    reject();
}

// Stores type, AP and EXP of the shown record, in that order. A value box
// whose text is no number ends the pass there, keeping what was stored
// before it; the boxes then show the stored values.
void Form6::Command2_Click() {
    if (ShownIsEmptySlot()) {
        return;
    }
    const int n = LoadedSave.RecordCursor;
    if (const auto code = ShipTypeByName(ui.Combo1->currentText())) {
        LoadedSave.Battleship.ShipType[n] = *code;
    }
    if (const auto ap = Screens::TextToInt16(ui.Text1->text())) {
        LoadedSave.Battleship.Ap[n] = Screens::ClampAp(*ap);
        if (const auto exp = Screens::TextToInt16(ui.Text2->text())) {
            LoadedSave.Battleship.Exp[n] = Screens::ClampExp(*exp);
        }
    }
    ShowShipType();
    Screens::ShowInBox(ui.Text1, Screens::NumberText(LoadedSave.Battleship.Ap[n]));
    Screens::ShowInBox(ui.Text2, Screens::NumberText(LoadedSave.Battleship.Exp[n]));
}

// The arrows show every record, empty slots included, with the edit controls
// hidden on an empty one. Stepping drops whatever was typed.
void Form6::Command3_Click() {
    SetEditControlsVisible(true);
    if (LoadedSave.RecordCursor > 0) {
        --LoadedSave.RecordCursor;
    }
    if (ShownIsEmptySlot()) {
        SetEditControlsVisible(false);
    }
    ShowBattleship();
}

void Form6::Command4_Click() {
    SetEditControlsVisible(true);
    if (LoadedSave.RecordCursor < kLastRecord) {
        ++LoadedSave.RecordCursor;
    }
    if (ShownIsEmptySlot()) {
        SetEditControlsVisible(false);
    }
    ShowBattleship();
}
