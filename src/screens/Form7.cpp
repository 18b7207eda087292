#include "screens/Form7.h"
#include "ui_Form7.h"

#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveImage.h"
#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/RecordEditors.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QPushButton>

namespace {

constexpr int kLastPlatoon = SaveLayout::kPlatoonCount - 1;

} // namespace

Form7::Form7(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form7>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    Label1 = {ui->Label1_0,  ui->Label1_1,  ui->Label1_2,  ui->Label1_3,  ui->Label1_4,
              ui->Label1_5,  ui->Label1_6,  ui->Label1_7,  ui->Label1_8,  ui->Label1_9,
              ui->Label1_10, ui->Label1_11, ui->Label1_12, ui->Label1_13, ui->Label1_14,
              ui->Label1_15, ui->Label1_16, ui->Label1_17};
    connect(ui->Command1, &QPushButton::clicked, this, &Form7::BackClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form7::RenameClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &Form7::PreviousClicked);
    connect(ui->Command4, &QPushButton::clicked, this, &Form7::NextClicked);
    // The screen opens with the focus on "戻る", the first of its tab order.
    ui->Command1->setFocus();
    Form_Load();
}

Form7::~Form7() = default;

void Form7::Form_Load() {
    Screens::CentreOnScreen(this);
    LoadedSave.Data.RecordCursor = 0;
    ShowPlatoon();
}

// "戻る": back to the main menu; an edit not applied is dropped.
void Form7::BackClicked() {
    reject();
}

// "名称変更": the text box becomes the name of the platoon on screen.
void Form7::RenameClicked() {
    const int p = LoadedSave.Data.RecordCursor;
    if (Screens::NameUnchanged(LoadedSave.Data.Platoon.Name[p], ui->Text1->text())) {
        return; // the stored bytes stay, also those that do not read as text
    }
    if (const auto refused = RenamePlatoon(LoadedSave.Data, p, ui->Text1->text());
        !refused.empty()) {
        Screens::ShowErrorMessage(this, Screens::UnusableNameCharactersMessage(refused));
    }
}

// "←": the previous platoon; at 0 the same one, shown afresh.
void Form7::PreviousClicked() {
    Screens::StepToPreviousRecord([this] { ShowPlatoon(); });
}

// "→": the next platoon, unless it is the last one or the next entry holds no
// platoon; that entry ends the range the screen steps through.
void Form7::NextClicked() {
    Screens::StepToNextRecord(
        kLastPlatoon, [this] { ShowPlatoon(); },
        [](int p) { return LoadedSave.Data.Platoon.HomeShip[p] == kEmptySlot; });
}

void Form7::ShowPlatoon() {
    const int p = LoadedSave.Data.RecordCursor;
    const PlatoonTable& platoon = LoadedSave.Data.Platoon;
    Screens::ShowInBox(ui->Text1, Screens::ShownName(platoon.Name[p].Text()));
    Label1[3]->setText(Input::NumberText(platoon.X[p]));
    Label1[4]->setText(Input::NumberText(platoon.Y[p]));
    Label1[6]->setText(Input::NumberText(platoon.PlatoonNo[p]));
    Label1[8]->setText(
        (platoon.BoardedShip[p] == kEmptySlot ? kNotBoardedWord : kBoardedWord).toString());
    ShowHomeShip(platoon.HomeShip[p]);
    ShowMember(Label1[14], platoon.Ms1[p]);
    ShowMember(Label1[15], platoon.Ms2[p]);
    ShowMember(Label1[16], platoon.Ms3[p]);
    Label1[17]->setText(
        PlatoonStatusWord(LoadedSave.Data.TurnsElapsed, platoon.Status[p]).toString());
}

// The type of the platoon's battleship. A home ship that is no battleship
// index shows the empty-slot dashes; a battleship whose type code is no ship
// type is an unexpected error, and the label keeps what it showed.
void Form7::ShowHomeShip(std::uint8_t homeShip) {
    if (homeShip >= SaveLayout::kBattleshipCount) {
        Label1[10]->setText(kEmptySlotDashes.toString());
        return;
    }
    if (const auto name = ShipTypeByCode(LoadedSave.Data.Battleship.ShipType[homeShip])) {
        Label1[10]->setText(name->toString());
    } else {
        Screens::ShowUnexpectedError(this);
    }
}

// The unit type of one member MS. An empty member slot, or one that is no MS
// index, shows the empty-slot dashes; an MS whose type code has no entry is an
// unexpected error, and the label keeps what it showed.
void Form7::ShowMember(QLabel* label, std::uint8_t ms) {
    if (ms == kEmptySlot || ms >= SaveLayout::kMsCount) {
        label->setText(kEmptySlotDashes.toString());
        return;
    }
    if (const UnitTypeEntry* entry = UnitTypeByCode(LoadedSave.Data.Ms.UnitType[ms])) {
        label->setText(entry->Name.toString());
    } else {
        Screens::ShowUnexpectedError(this);
    }
}
