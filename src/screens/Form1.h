// Form1: the file chooser, the first screen. The user picks a drive, a
// directory and a "Save*.fts" file; "読み込む" opens it in the main menu.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Form2;
class QListWidgetItem;
class QSessionManager;

namespace Ui {
class Form1;
}

class Form1 : public QDialog {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Shows the directory in the lists, with its drive chosen in Drive1. When
    // it cannot be read, says so and leaves the lists as they were.
    bool OpenDirectory(const QString& path);
    // Opens a folder in the lists, or a save file: its folder is shown with
    // the file chosen, and it is loaded as by "読み込む". A path that does not
    // exist, or is no regular file, is reported and the lists stay.
    void Open(const QString& path);
    // The command line's files: the first opens as by Open; of more than one,
    // a message names those not opened. With none, and no save in the folder
    // the chooser shows, the folder of the save loaded last is shown with
    // that save chosen (not loaded).
    void OpenArguments(const QStringList& paths);
    // The directory that Dir1 shows.
    QString DirectoryPath() const { return DirPath_; }
    // The main menu that "読み込む" opened, until its "戻る"; else nullptr.
    Form2* Menu() const { return Menu_.get(); }

    // The title-bar close and Escape end the program like "終了", asking
    // first about edits of the last load not yet saved.
    void reject() override;

    // Whether the desktop session may end: with edits not yet saved, and
    // when mayAsk (the session's leave to show a window) allows it, asks as
    // the chooser's close does; without that leave nothing is written.
    bool SessionMayEnd(const std::function<bool()>& mayAsk);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillDrives();
    // The saves loaded last, as entries of Drive1 after its drives.
    void FillRecentSaves();
    // Shows the folder of the file at path with the file chosen in File1.
    bool ChooseFile(const QString& path);
    void DriveChosen(int index);                    // Drive1
    void DirectoryActivated(QListWidgetItem* item); // Dir1
    bool ShowDirectory(const QString& path);
    void FileSelected(); // File1
    void ShowChosenFile(const QString& fileName);
    void LoadClicked(); // Command1 "読み込む"
    // The file list's context menu (right click, the Menu key, Shift+F10)
    // for the file at pos, or for the current file.
    void FileMenuRequested(const QPoint& pos);
    void QuitClicked(); // Command2 "終了"
    void MenuLeft();    // the main menu's "戻る"
    void CommitData(QSessionManager& session);

    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<Form2> Menu_;
    QString DirPath_;
    // The file Label2 shows, as the system names it.
    QString ChosenPath_;
    // The directory last shown on each drive, by the drive's root.
    QHash<QString, QString> LastDirOnDrive_;
    // The drive whose directory Dir1 shows.
    int DriveIndex_ = -1;
    // How many entries of Drive1 are drives; the saves loaded last follow.
    int DriveCount_ = 0;
    QStringList RecentShown_; // the saves Drive1 offers after its drives
    // Dir1's folder icons: the open ones lead to the shown directory, the
    // closed ones are its subdirectories. Drawn once, not per listing.
    QIcon OpenFolderIcon_;
    QIcon ClosedFolderIcon_;
};
