#include "screens/Form2.h"
#include "ui_Form2.h"

#include "screens/Form3.h"
#include "screens/Form4.h"
#include "screens/Form6.h"
#include "screens/Form7.h"
#include "screens/Form8.h"
#include "screens/Form9.h"

#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/StatusWords.h"
#include "save/LoadedSave.h"
#include "save/SaveError.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/ScreenConventions.h"
#include "screens/SnapshotCapture.h"

#include <QApplication>

namespace {

Form2* LoadedMenu = nullptr;

// The file chooser, which stays loaded (hidden) while the menu is open.
QWidget* FileChooser() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("Form1")) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

Form2::Form2(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form2>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    Label1 = {ui->Label1_0, ui->Label1_1, ui->Label1_2, ui->Label1_3,
              ui->Label1_4, ui->Label1_5, ui->Label1_6};

    // Each editor button opens its editor, created afresh, modally.
    const auto opens = [this]<typename Editor>(QPushButton* button) {
        connect(button, &QPushButton::clicked, this, [this] {
            // The menu goes first: whatever the editor's load shows (Form5)
            // stands alone.
            hide();
            Editor editor(this);
            OpenEditor(editor);
        });
    };
    opens.template operator()<Form8>(ui->Command1);
    opens.template operator()<Form7>(ui->Command2);
    opens.template operator()<Form6>(ui->Command3);
    opens.template operator()<Form4>(ui->Command4);
    opens.template operator()<Form3>(ui->Command5);
    opens.template operator()<Form9>(ui->Command6);
    connect(ui->Command7, &QPushButton::clicked, this, &Form2::SaveClicked);
    connect(ui->Command8, &QPushButton::clicked, this, &Form2::BackClicked);
    connect(ui->Command9, &QPushButton::clicked, this, &Form2::CaptureSnapshotClicked);
    LoadedMenu = this;
}

Form2::~Form2() {
    if (LoadedMenu == this) {
        LoadedMenu = nullptr;
    }
}

Form2* Form2::Loaded() {
    return LoadedMenu;
}

void Form2::Load() {
    Screens::CentreOnScreen(this);
    ReadSave();
    if (!LoadedFile.LoadNotice.isEmpty()) {
        Screens::ShowInformation(this, LoadedFile.LoadNotice); // before the menu shows
    }
    RefreshScenarioSummary();
    ui->Label4->setText(Screens::NumberText(LoadedSave.Year));
    ui->Label5->setText(Screens::NumberText(LoadedSave.Month));
    ui->Label6->setText(Screens::NumberText(LoadedSave.Day));
    ui->Label8->setText(Screens::NumberText(LoadedSave.Score));
}

void Form2::RefreshScenarioSummary() {
    ui->Label2->setText(Screens::NumberText(LoadedSave.ScenarioCode));
    if (const ScenarioEntry* scenario = ScenarioByCode(LoadedSave.ScenarioCode)) {
        ui->Label7->setText(scenario->Title.toString());
    } else {
        Screens::ShowUnexpectedError(this);
    }
    ui->Label3->setText(LoadedSave.TurnsElapsed == 0
                            ? kOrganisingWord.toString()
                            : Screens::NumberText(LoadedSave.TurnsElapsed));
}

void Form2::OpenEditor(QDialog& editor) {
    hide();
    editor.exec();
    if (!Screens::ProgramEnding()) {
        Screens::ShowForm(this);
    }
}

void Form2::reject() {
    BackClicked();
}

// "データセーブ": the edits go into the file. Nothing is shown when all went
// well.
void Form2::SaveClicked() {
    std::optional<QString> message; // a failure, or a backup that could not be made
    if (const auto failure = Screens::FileWorkFailure(QStringLiteral("データセーブ"), [&] {
            message = WriteSave([this] { return Screens::ConfirmWriteIntoChangedFile(this); });
        })) {
        message = failure;
    }
    if (message) {
        Screens::ShowErrorMessage(this, *message);
    }
}

// "戻る": the file chooser comes back as the user left it; the menu goes.
// Unsaved edits stay in LoadedSave until the next load reads the file again.
void Form2::BackClicked() {
    if (QWidget* chooser = FileChooser()) {
        Screens::ShowForm(chooser);
    }
    hide();
    deleteLater();
}

// The hidden "File" button: builds a scenario snapshot file from the save at
// its fixed path.
void Form2::CaptureSnapshotClicked() {
    CaptureSnapshotFromFixedPaths(this);
}

void RefreshScenarioSummary() {
    if (Form2* menu = Form2::Loaded()) {
        menu->RefreshScenarioSummary();
    }
}
