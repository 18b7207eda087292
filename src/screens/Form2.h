// Form2: the main menu. Its load reads the chosen save into LoadedSave and
// shows the campaign summary; its buttons open the editors, save the edits
// and go back to the file chooser.
#pragma once

#include <QDialog>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>
#include <array>
#include <memory>

namespace Ui {
class Form2;
}

class Form2 : public QDialog {
    Q_OBJECT

public:
    explicit Form2(QWidget* parent = nullptr);
    ~Form2() override;

    // The load: reads the file named by LoadedSave.SavePath and fills the
    // summary. Raises SaveFileError when the file cannot be read; the form
    // is then to be discarded.
    void Load();

    // Sets the scenario code, title and turns from LoadedSave. A code that
    // the scenario catalogue does not know brings up Form5, and the title
    // keeps its text.
    void RefreshScenarioSummary();

    // Hides the menu while the editor runs modally, and shows it again when
    // the editor has gone.
    void OpenEditor(QDialog& editor);

    // The title-bar close and Escape go back like "戻る", asking first about
    // edits not yet saved.
    void reject() override;

    std::array<QLabel*, 7> Label1{};

signals:
    // "戻る": the file chooser shows again and lets the menu go.
    void BackToChooser();

private:
    // The summary's date and score, and the scenario (RefreshScenarioSummary).
    void ShowSummary();
    // The game may save while the menu is open: the menu watches the file
    // (and its folder, for a new file renamed over it) and, once the writes
    // have paused, takes in what the game wrote (FollowFile). While an
    // editor is open nothing changes under it: the menu follows the file
    // when it shows again.
    void WatchSave();
    void FileTouched();
    void FollowGame();

    void SaveClicked();            // Command7 "データセーブ"
    void BackClicked();            // Command8 "戻る"
    void CaptureSnapshotClicked(); // Command9, never shown

    std::unique_ptr<Ui::Form2> ui;
    QFileSystemWatcher Watcher;
    QTimer FollowDelay;         // restarted by each change: one read after a burst
    bool FollowPending = false; // a change came while an editor was open
};
