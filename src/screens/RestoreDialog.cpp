/*
 * Shows the backups of one save in List1, what putting the chosen one back would change in List2,
 * and does the restore. Fill builds List1 and Entries_ together, so a row's number in the tree is
 * also its index in Entries_. BackupChosen and RestoreClicked both reach their entry through that
 * number. Choosing a row fires BackupChosen, which alone sets whether Command1 can be pressed.
 * Comparing and restoring run inside FileWorkFailure, so an exception from either becomes text to
 * show. A finished restore closes the dialog; a failed one runs Fill again.
 */
#include "screens/RestoreDialog.h"
#include "ui_RestoreDialog.h"

#include "files/SaveError.h"
#include "save/BackupRestore.h"
#include "screens/BackupDifferences.h"
#include "screens/ChangedFileQuestion.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidgetItem>
#include <algorithm>
#include <optional>

namespace {

// When a backup was made, in the user's local time, with its order among
// the backups of the same second where there are others.
QString ShownTime(const SaveBackup& backup, const std::vector<SaveBackup>& backups) {
    // The count includes the backup itself, so more than one means another has the same time.
    // Passing 0 makes BackupTimeText leave the number out.
    const bool shared = std::count_if(backups.begin(), backups.end(), [&](const SaveBackup& b) {
                            return b.Time == backup.Time;
                        }) > 1;
    return Screens::BackupTimeText(
        backup.Time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
        shared ? backup.Number : 0);
}

} // namespace

RestoreDialog::RestoreDialog(const QString& savePath, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::RestoreDialog>()), SavePath_(savePath) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    ui->List1->header()->setSectionsMovable(false);
    ui->List1->setColumnWidth(0, 170);
    ui->List1->setColumnWidth(1, 120);
    ui->Label1->setText(Screens::BackupListHeading(QFileInfo(savePath).fileName()));
    // Connected before Fill, because Fill relies on this signal: making the first row current is
    // what fills List2 and sets Command1.
    connect(ui->List1, &QTreeWidget::currentItemChanged, this, &RestoreDialog::BackupChosen);
    connect(ui->Command1, &QPushButton::clicked, this, &RestoreDialog::RestoreClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &RestoreDialog::reject);
    Screens::CentreOnScreen(this);
    Fill();
}

// Defined here, where ui_RestoreDialog.h makes Ui::RestoreDialog complete; the header only
// declares it, and unique_ptr cannot delete an incomplete type.
RestoreDialog::~RestoreDialog() = default;

// Lists the save's backups, each compared with the save as it is now, and
// chooses the newest.
void RestoreDialog::Fill() {
    Entries_.clear();
    ui->List1->clear();
    const bool gone = IsSaveGone(SavePath_);
    const std::vector<SaveBackup> backups = BackupsOfSave(SavePath_);
    for (const SaveBackup& backup : backups) {
        Entry entry{backup, {}, false};
        QString difference;
        if (gone) { // nothing to compare with: the restore makes the save anew
            entry.Lines = QStringList{Screens::kGoneSaveLine.toString()};
            // With no save to be equal to, the backup's length alone decides.
            entry.Restorable = IsRestorableLength(backup.Size);
            if (!entry.Restorable) {
                entry.Lines.prepend(Screens::kNotASaveBackupLine.toString());
            }
            difference = Screens::kGoneSaveText.toString();
        } else {
            // Caught for each backup, so one that cannot be read still gets its row and the rest
            // are listed. If the comparison throws, Restorable keeps the false it began with.
            const auto failure = Screens::FileWorkFailure(Screens::kBackupComparisonWork, [&] {
                const BackupComparison comparison = CompareWithBackup(SavePath_, backup.Path);
                entry.Lines = Screens::ShownDifferences(comparison);
                // A backup equal to the save has nothing to put back, so it is not restorable even
                // when its length is right.
                entry.Restorable = !comparison.Equal() && IsRestorableLength(backup.Size);
                difference =
                    comparison.Equal() ? Screens::kSameAsNowText.toString()
                    : !comparison.FieldsCompared
                        ? Screens::kNotComparableText.toString()
                        : Screens::DifferingFieldsText(Screens::DifferenceCount(comparison));
                if (!IsRestorableLength(backup.Size)) {
                    entry.Lines.prepend(Screens::kNotASaveBackupLine.toString());
                }
            });
            if (failure) {
                // The message can hold several lines, such as the two of WorkFailedMessage; split,
                // each becomes a row of List2.
                entry.Lines = failure->split(u'\n');
                difference = Screens::kUnreadableBackupText.toString();
            }
        }
        // The row and its entry are added in the same turn. Sorting or removing rows on their own
        // would make the row number point at another backup.
        auto* item = new QTreeWidgetItem(
            {ShownTime(backup, backups), Screens::BackupSizeText(backup.Size), difference});
        ui->List1->addTopLevelItem(item);
        Entries_.push_back(std::move(entry));
    }
    // With no rows nothing becomes current and no signal comes, so BackupChosen is called directly
    // to show the lines for an empty list.
    if (Entries_.empty()) {
        BackupChosen();
    } else {
        ui->List1->setCurrentItem(ui->List1->topLevelItem(0));
    }
}

// The chosen backup's differences, and 「戻す」 where it can be put back.
void RestoreDialog::BackupChosen() {
    ui->List2->clear();
    const int row = ui->List1->indexOfTopLevelItem(ui->List1->currentItem());
    if (row < 0) {
        ui->List2->addItem(Screens::kNoBackupsLine.toString());
        ui->List2->addItem(Screens::BackupFolderLine(BackupFolder()));
        ui->Command1->setEnabled(false);
        return;
    }
    const Entry& entry = Entries_[static_cast<std::size_t>(row)];
    ui->List2->addItems(entry.Lines.isEmpty() ? QStringList{Screens::kSameAsBackupLine.toString()}
                                              : entry.Lines);
    ui->Command1->setEnabled(entry.Restorable);
}

// 「戻す」: asks once more, then puts the chosen backup back. A restore that
// fails is reported and the dialog stays, its list compared anew.
void RestoreDialog::RestoreClicked() {
    const int row = ui->List1->indexOfTopLevelItem(ui->List1->currentItem());
    // Repeats the condition behind the button's state, which also keeps the index below in range.
    if (row < 0 || !Entries_[static_cast<std::size_t>(row)].Restorable) {
        return;
    }
    const SaveBackup backup = Entries_[static_cast<std::size_t>(row)].Backup;
    const QString when = ui->List1->currentItem()->text(0); // as the list shows it
    // The restore answer stands first, so its index is 0; any other result leaves the file
    // untouched.
    if (Screens::Ask(this, Screens::RestoreQuestion(SavePath_, when),
                     {Screens::kRestoreAnswer.toString(), Screens::kStopAnswer.toString()}) != 0) {
        return;
    }
    RestoreResult restored;
    std::optional<QString> failure;
    {
        // The block ends the hourglass before a message box opens.
        const Screens::HourglassCursor hourglass(this);
        failure = Screens::FileWorkFailure(
            Screens::kRestoreWork, [&] { restored = RestoreFromBackup(SavePath_, backup.Path); });
    }
    if (failure) {
        Screens::ShowErrorMessage(this, *failure);
        // Rebuilding makes the first row current again, whichever backup had been chosen.
        Fill();
        return;
    }
    // Created is tested first, then Undo, which is dereferenced only when set. With neither, the
    // file already matched the backup.
    QString message = restored.Created ? Screens::MadeAnewMessage(SavePath_, when)
                      : restored.Undo  ? Screens::RestoredMessage(SavePath_, when, *restored.Undo)
                                       : Screens::AlreadyRestoredMessage(SavePath_, when);
    if (restored.Notice) {
        message += QStringLiteral("\n\n") + *restored.Notice;
    }
    Screens::ShowInformation(this, message);
    accept();
}
