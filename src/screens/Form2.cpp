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
#include "input/NumericInput.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"
#include "screens/SnapshotCapture.h"
#include "screens/UnsavedEdits.h"

#include <QFileInfo>
#include <chrono>
#include <type_traits>

namespace {

// How long the file has to stay unchanged before the menu reads it: the game
// writes a save in many small writes, and a read in between would find it
// half written.
constexpr std::chrono::milliseconds kFollowDelay{300};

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
            if constexpr (std::is_same_v<Editor, Form9>) {
                // The menu shows the new scenario when it comes back.
                connect(&editor, &Form9::Returning, this, &Form2::RefreshScenarioSummary);
            }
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

    FollowDelay.setSingleShot(true);
    FollowDelay.setInterval(kFollowDelay);
    connect(&FollowDelay, &QTimer::timeout, this, &Form2::FollowGame);
    connect(&Watcher, &QFileSystemWatcher::fileChanged, this, &Form2::FileTouched);
    connect(&Watcher, &QFileSystemWatcher::directoryChanged, this, &Form2::FileTouched);
}

Form2::~Form2() = default;

void Form2::Load() {
    Screens::CentreOnScreen(this);
    ReadSave(LoadedSave);
    if (!LoadedSave.Known.LoadNotice.isEmpty()) {
        Screens::ShowInformation(this, LoadedSave.Known.LoadNotice); // before the menu shows
    }
    ShowSummary();
    WatchSave();
}

void Form2::ShowSummary() {
    RefreshScenarioSummary();
    ui->Label4->setText(Input::NumberText(LoadedSave.Data.Year));
    ui->Label5->setText(Input::NumberText(LoadedSave.Data.Month));
    ui->Label6->setText(Input::NumberText(LoadedSave.Data.Day));
    ui->Label8->setText(Input::NumberText(LoadedSave.Data.Score));
}

void Form2::WatchSave() {
    // A file renamed over the save, or written anew, is another file: the
    // watch goes to whatever the path names now. The folder's watch sees
    // the new name appear.
    const QString path = LoadedSave.Data.SavePath;
    const QString folder = QFileInfo(path).absolutePath();
    if (!Watcher.files().contains(path) && QFileInfo::exists(path)) {
        Watcher.addPath(path);
    }
    if (!Watcher.directories().contains(folder)) {
        Watcher.addPath(folder);
    }
}

void Form2::FileTouched() {
    FollowDelay.start(); // again from the start: the read waits for the burst's end
}

void Form2::FollowGame() {
    WatchSave();
    if (!isVisible()) {
        FollowPending = true; // an editor is open: it is not changed under the user
        return;
    }
    FollowPending = false;
    const SaveData before = LoadedSave.Data;
    if (!FollowFile(LoadedSave).Taken) {
        return; // half written or gone: the next change brings it
    }
    const SaveData& now = LoadedSave.Data;
    if (now.ScenarioCode != before.ScenarioCode || now.TurnsElapsed != before.TurnsElapsed ||
        now.Year != before.Year || now.Month != before.Month || now.Day != before.Day ||
        now.Score != before.Score) {
        ShowSummary();
    }
}

void Form2::RefreshScenarioSummary() {
    ui->Label2->setText(Input::NumberText(LoadedSave.Data.ScenarioCode));
    if (const ScenarioEntry* scenario = ScenarioByCode(LoadedSave.Data.ScenarioCode)) {
        ui->Label7->setText(scenario->Title.toString());
    } else {
        Screens::ShowUnexpectedError(this);
    }
    ui->Label3->setText(LoadedSave.Data.TurnsElapsed == 0
                            ? kOrganisingWord.toString()
                            : Input::NumberText(LoadedSave.Data.TurnsElapsed));
}

void Form2::OpenEditor(QDialog& editor) {
    hide();
    editor.exec();
    if (!Screens::ProgramEnding()) {
        Screens::ShowForm(this);
        if (FollowPending) {
            FollowGame(); // the game saved while the editor was open
        }
    }
}

void Form2::reject() {
    if (Screens::MayLeaveEdits(this, Screens::Leaving::ToChooser)) {
        BackClicked();
    }
}

// "データセーブ": the edits go into the file. Nothing is shown when all went
// well.
void Form2::SaveClicked() {
    Screens::SaveEdits(this);
}

// "戻る": the file chooser comes back as the user left it; the menu goes.
// Unsaved edits stay in LoadedSave until the next load reads the file again.
void Form2::BackClicked() {
    emit BackToChooser();
    hide();
}

// The hidden "File" button: builds a scenario snapshot file from the save at
// its fixed path.
void Form2::CaptureSnapshotClicked() {
    CaptureSnapshotFromFixedPaths(this);
}
