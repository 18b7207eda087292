// The restore dialog, opened from the chooser's file list: the backups of
// one save, newest first, each with what putting it back would change in
// the file as it is now; 「戻す」 puts the chosen one back (after asking once
// more), 「キャンセル」 changes nothing.
#pragma once

#include "files/Backup.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Ui {
class RestoreDialog;
}

class RestoreDialog : public QDialog {
    Q_OBJECT

public:
    // The backups of the save at savePath, compared with it now.
    explicit RestoreDialog(const QString& savePath, QWidget* parent = nullptr);
    ~RestoreDialog() override;

private:
    // One backup as the dialog shows it.
    struct Entry {
        SaveBackup Backup;
        QStringList Lines; // what a restore would change, or why it cannot be known
        bool Restorable = false;
    };

    void Fill();
    void BackupChosen();   // List1
    void RestoreClicked(); // Command1 "戻す"

    std::unique_ptr<Ui::RestoreDialog> ui;
    QString SavePath_;
    std::vector<Entry> Entries_;
};
