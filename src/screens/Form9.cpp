#include "screens/Form9.h"
#include "ui_Form9.h"

#include "catalogues/ScenarioCatalogue.h"
#include "files/SaveError.h"
#include "scenario/ScenarioChange.h"
#include "scenario/ScenarioSnapshot.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QDir>
#include <QPushButton>

Form9::Form9(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form9>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    ui->Label1->setFont(Screens::FormFont(27.75));
    // Only a whole title applies a scenario: the box must not complete what
    // the user types into the first title that starts with it.
    ui->Combo1->setCompleter(nullptr);
    connect(ui->Command1, &QPushButton::clicked, this, &Form9::BackClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form9::ApplyClicked);
    Form_Load();
}

Form9::~Form9() = default;

// Lists the scenarios and shows the current one; a code the catalogue does
// not know leaves the text empty.
void Form9::Form_Load() {
    Screens::CentreOnScreen(this);
    ui->Combo1->addItems(ScenarioTitles());
    if (const ScenarioEntry* current = ScenarioByCode(LoadedSave.Data.ScenarioCode)) {
        ui->Combo1->setCurrentIndex(current->Position);
    } else {
        ui->Combo1->setCurrentIndex(-1);
        ui->Combo1->setEditText(QString());
    }
    // The first stop of the tab order: "戻る", so Enter does not apply.
    ui->Command1->setFocus();
}

void Form9::reject() {
    // The main menu is hidden meanwhile; it shows the new scenario when it
    // comes back.
    emit Returning();
    QDialog::reject();
}

void Form9::BackClicked() {
    reject();
}

// Applies the scenario whose title the box holds, typed or picked. A text
// that is no title exactly does nothing. A failure is reported and the form
// stays open, so the user can try again or go back.
void Form9::ApplyClicked() {
    const ScenarioEntry* entry = ScenarioByTitle(ui->Combo1->currentText());
    if (entry == nullptr) {
        return;
    }
    const QString snapshot = entry->SnapshotFile.toString();
    const QStringList folders = SnapshotFolders(LoadedSave.Data.SavePath);
    const std::optional<QString> folder = FindSnapshotFolder(snapshot, folders);
    if (!folder) {
        Screens::ShowErrorMessage(this, MissingSnapshotMessage(snapshot, folders));
        return;
    }
    std::optional<QString> message; // a failure, or a backup that could not be made
    {
        const Screens::HourglassCursor hourglass(this);
        if (const auto failure = Screens::FileWorkFailure(Screens::kScenarioChangeWork, [&] {
                message = ChangeScenario(LoadedSave, *entry, QDir(*folder), [this] {
                    return Screens::ConfirmWriteIntoChangedFile(
                        this, Screens::kChangedFileScenarioQuestion);
                });
            })) {
            message = failure;
        }
    }
    if (message) {
        Screens::ShowErrorMessage(this, *message);
    }
}
