#include "screens/Form4.h"
#include "ui_Form4.h"

#include "catalogues/EditableFields.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/RecordEditors.h"
#include "screens/ScreenConventions.h"

#include <QPushButton>

namespace {

constexpr int kLastRecord = SaveLayout::kMsCount - 1;

} // namespace

Form4::Form4(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form4>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    // A typed name is taken as typed, never completed to a listed one.
    ui->Combo1->setCompleter(nullptr);
    connect(ui->Command1, &QPushButton::clicked, this, &Form4::ApplyClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form4::BackClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &Form4::PreviousClicked);
    connect(ui->Command4, &QPushButton::clicked, this, &Form4::NextClicked);
    Form_Load();
}

Form4::~Form4() = default;

void Form4::Form_Load() {
    Screens::CentreOnScreen(this);
    LoadedSave.Data.RecordCursor = 0;
    // The list index of a name is its catalogue position. Filling the list
    // leaves the text field as designed until a record's type is shown.
    const QString designedText = ui->Combo1->currentText();
    for (int position = 0; position < kUnitTypeCount; ++position) {
        ui->Combo1->addItem(UnitTypeAt(position).Name.toString());
    }
    ui->Combo1->setCurrentIndex(-1);
    ui->Combo1->setEditText(designedText);
    ShowMsRecord();
    // The first stop of the tab order: "数値変更".
    ui->Command1->setFocus();
}

// Shows the record at RecordCursor. An empty slot (UnitType 255) hides the
// type list and the two value boxes; its numbers are still shown.
void Form4::ShowMsRecord() {
    const int n = LoadedSave.Data.RecordCursor;
    const bool occupied = HoldsRecord(SaveTable::Ms, LoadedSave.Data, n);
    ui->Combo1->setVisible(occupied);
    ui->Text1->setVisible(occupied);
    ui->Text2->setVisible(occupied);
    ui->Label1->setText(LoadedSave.Data.Ms.PlatoonNo[n] == kEmptySlot
                            ? kNoPlatoonWord.toString()
                            : Input::NumberText(LoadedSave.Data.Ms.PlatoonNo[n]));
    ui->Label2->setText(Input::NumberText(LoadedSave.Data.Ms.RegNo[n]));
    Screens::ShowApExp(ui->Text1, ui->Text2, LoadedSave.Data.Ms.Ap[n], LoadedSave.Data.Ms.Exp[n]);
    ShowUnitType();
}

// The type list shows the name of the record's unit type. An empty slot
// leaves it as it is; a code the catalogue does not know brings up Form5 and
// leaves it as it is too.
void Form4::ShowUnitType() {
    const std::uint8_t code = LoadedSave.Data.Ms.UnitType[LoadedSave.Data.RecordCursor];
    if (const UnitTypeEntry* entry = UnitTypeByCode(code)) {
        ui->Combo1->setCurrentIndex(entry->Position);
    } else if (code != kEmptySlot) {
        Screens::ShowUnexpectedError(this);
    }
}

// Stores type, AP and EXP of the shown record, in that order. A value box
// whose text is no number ends the pass there, keeping what was stored
// before it; the boxes then show the stored values.
void Form4::ApplyClicked() {
    const int n = LoadedSave.Data.RecordCursor;
    if (!HoldsRecord(SaveTable::Ms, LoadedSave.Data, n)) {
        return;
    }
    // A picked entry stores its own code, so an alias code read from the file
    // becomes the entry's code.
    if (const UnitTypeEntry* entry = UnitTypeByName(ui->Combo1->currentText())) {
        LoadedSave.Data.Ms.UnitType[n] = entry->Code;
    }
    Screens::StoreApExp(ui->Text1, ui->Text2, LoadedSave.Data.Ms.Ap[n], LoadedSave.Data.Ms.Exp[n]);
    ShowUnitType();
    Screens::ShowApExp(ui->Text1, ui->Text2, LoadedSave.Data.Ms.Ap[n], LoadedSave.Data.Ms.Exp[n]);
}

void Form4::BackClicked() {
    reject();
}

void Form4::PreviousClicked() {
    Screens::StepToPreviousRecord([this] { ShowMsRecord(); });
}

void Form4::NextClicked() {
    Screens::StepToNextRecord(kLastRecord, [this] { ShowMsRecord(); });
}
