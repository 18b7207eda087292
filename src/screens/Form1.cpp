#include "screens/Form1.h"
#include "ui_Form1.h"

#include "files/Backup.h"
#include "files/FileNames.h"
#include "files/Messages.h"
#include "files/RecentSaves.h"
#include "files/SaveError.h"
#include "save/BackupRestore.h"
#include "screens/ChooserPath.h"
#include "screens/Drives.h"
#include "screens/FolderEntries.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/RestoreDialog.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"
#include "screens/UnsavedEdits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QSessionManager>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Whether a file name matches "Save*.fts" in any letter case.
bool IsSaveFileName(const QString& name) {
    static const QString head = QStringLiteral("save");
    static const QString tail = QStringLiteral(".fts");
    return name.size() >= head.size() + tail.size() && name.startsWith(head, Qt::CaseInsensitive) &&
           name.endsWith(tail, Qt::CaseInsensitive);
}

// The working folder at start. When it has been removed the system no longer
// names it; the shell's record of it does.
QString WorkingFolder() {
    const QString current = QDir::currentPath();
    return current.isEmpty() ? qEnvironmentVariable("PWD") : current;
}

// Why a directory cannot be listed, or none when it can.
std::optional<QString> UnreadableReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return Screens::kNoMediaReason.toString();
    }
    if (!info.isDir()) {
        return Screens::kNotAFolderReason.toString();
    }
    if (!QDir(path).isReadable()) {
        return Screens::kNotReadableReason.toString();
    }
    return std::nullopt;
}

// What a path names, links followed, found by the name's own bytes (a name
// that is no text included).
enum class PathKind { Missing, Folder, File, Other };

PathKind KindOfPath(const QString& path) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    return !info.exists()  ? PathKind::Missing
           : info.isDir()  ? PathKind::Folder
           : info.isFile() ? PathKind::File
                           : PathKind::Other;
#else
    std::error_code error;
    const auto status = std::filesystem::status(FileNames::Bytes(path).toStdString(), error);
    switch (status.type()) {
    case std::filesystem::file_type::directory:
        return PathKind::Folder;
    case std::filesystem::file_type::regular:
        return PathKind::File;
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none: // cannot be looked at: as before, not found
        return PathKind::Missing;
    default:
        return PathKind::Other;
    }
#endif
}

QString DriveText(const Drive& drive) {
    if (!drive.Caption.isEmpty()) {
        return drive.Caption;
    }
    const QString shown = QDir::toNativeSeparators(drive.Root);
    return drive.Name.isEmpty() ? shown : QStringLiteral("%1 [%2]").arg(shown, drive.Name);
}

// The entry of Drive1 for the drive that holds the directory: the drive
// whose root is the longest leading part of the directory's real path (links
// followed), or -1. The drives are those read at start: opening a directory
// reads the mount table no second time.
int DriveIndexOf(const QComboBox* drives, const QString& dir) {
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    const QString real = QFileInfo(dir).canonicalFilePath();
    const QString& path = real.isEmpty() ? dir : real;
    int found = -1;
    qsizetype foundLength = -1;
    for (int i = 0; i < drives->count(); ++i) {
        const QString root = drives->itemData(i).toString();
        const bool holds = !root.isEmpty() && path.startsWith(root, kCase) &&
                           (path.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
                            path.at(root.size()) == QLatin1Char('/'));
        if (holds && root.size() > foundLength) {
            found = i;
            foundLength = root.size();
        }
    }
    return found;
}

// A folder picture of Dir1, open (the shown directory and those above it)
// or closed (its subdirectories). Drawn here rather than taken from the
// style, which reads and decodes three image files for each of its icons
// where the list shows one small picture.
QIcon FolderIcon(bool open) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x60, 0x00));
    // The back of the folder with its tab.
    painter.setBrush(QColor(0xD8, 0xA8, 0x30));
    painter.drawPolygon(QPolygon({{1, 2}, {5, 2}, {7, 4}, {14, 4}, {14, 13}, {1, 13}}));
    // The front: lying open, or closed over the back.
    painter.setBrush(QColor(0xF8, 0xD8, 0x68));
    if (open) {
        painter.drawPolygon(QPolygon({{4, 7}, {15, 7}, {12, 13}, {1, 13}}));
    } else {
        painter.drawRect(1, 6, 13, 7);
    }
    painter.end();
    return QIcon(pixmap);
}

// What the two lists show of a folder, from one pass over it: its
// subfolders (hidden ones included) and the files that File1 lists, the
// regular files (or links to them) whose names match "Save*.fts" in any
// letter case, hidden and system files included; no pipe or device.
struct Listing {
    QStringList Folders;
    QStringList Saves;
};

Listing ListFolder(const QString& path) {
    Listing listing;
    ForEachFolderEntry(path, [&listing](const QString& name, EntryKind kind) {
        if (kind == EntryKind::Folder) {
            listing.Folders << name;
        } else if (kind == EntryKind::File && IsSaveFileName(name)) {
            listing.Saves << name;
        }
    });
    return listing;
}

// The directory above path, or none at the root.
std::optional<QString> ParentDirectory(const QString& path) {
    if (QDir(path).isRoot()) {
        return std::nullopt;
    }
    const QString up = QFileInfo(path).path();
    if (up == path) {
        return std::nullopt;
    }
    return up;
}

// Runs an action when its key is pressed in the watched control.
class KeyAction : public QObject {
public:
    KeyAction(QKeyCombination key, std::function<void()> action, QObject* parent)
        : QObject(parent), Key_(key), Action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->keyCombination() == Key_) {
            Action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QKeyCombination Key_;
    std::function<void()> Action_;
};

// Where an entry of Drive1 for a save loaded last keeps the save's path.
constexpr int kRecentSaveRole = Qt::UserRole + 1;

} // namespace

Form1::Form1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Form1>()) {
    ui->setupUi(this);
    Screens::PrepareForm(this);
    // Every line of the two lists is one line of text: their height is
    // measured once, not line by line.
    ui->Dir1->setUniformItemSizes(true);
    ui->File1->setUniformItemSizes(true);
    OpenFolderIcon_ = FolderIcon(true);
    ClosedFolderIcon_ = FolderIcon(false);
    connect(ui->Drive1, &QComboBox::activated, this, &Form1::DriveChosen);
    connect(ui->Dir1, &QListWidget::itemActivated, this, &Form1::DirectoryActivated);
    connect(ui->File1, &QListWidget::itemSelectionChanged, this, &Form1::FileSelected);
    // The current file is the selected one: the arrow keys choose as a click
    // does. Enter or a double-click on a file loads it.
    connect(ui->File1, &QListWidget::currentItemChanged, this, [](QListWidgetItem* current) {
        if (current != nullptr) {
            current->setSelected(true);
        }
    });
    connect(ui->File1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        item->setSelected(true);
        LoadClicked();
    });
    // A save in the list has a context menu: 「バックアップから戻す…」.
    ui->File1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->File1, &QWidget::customContextMenuRequested, this, &Form1::FileMenuRequested);
    // Shift+F10 opens it as on the Windows desktop, on every platform alike.
    ui->File1->installEventFilter(new KeyAction(
        QKeyCombination(Qt::ShiftModifier, Qt::Key_F10),
        [this] {
            if (const QListWidgetItem* current = ui->File1->currentItem()) {
                FileMenuRequested(ui->File1->visualItemRect(current).center());
            }
        },
        ui->File1));
    // A save or a folder dropped onto the chooser opens as from the command
    // line.
    setAcceptDrops(true);
    connect(ui->Command1, &QPushButton::clicked, this, &Form1::LoadClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::QuitClicked);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Form1::CommitData);

    // Load: the lists start on the current drive and directory, or in the
    // home folder when the working folder is gone.
    Screens::CentreOnScreen(this);
    FillDrives();
    QString start = WorkingFolder();
    if (start.isEmpty() || !QFileInfo::exists(start)) {
        // The working folder was removed: the home folder.
        const QString home = QDir::homePath();
        Screens::ShowErrorMessage(this, Screens::MissingWorkingFolderMessage(start, home));
        start = home;
    } else if (const auto reason = UnreadableReason(start)) {
        // One that cannot be read: the home folder.
        const QString home = QDir::homePath();
        Screens::ShowErrorMessage(this,
                                  Screens::UnreadableWorkingFolderMessage(start, *reason, home));
        start = home;
    }
    OpenDirectory(start);
}

Form1::~Form1() = default;

void Form1::Open(const QString& path) {
    const QFileInfo info(path);
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Folder) {
        OpenDirectory(path);
        return;
    }
    if (kind == PathKind::Missing) {
        Screens::ShowErrorMessage(this, Screens::PathNotFoundMessage(path));
        return;
    }
    if (kind != PathKind::File) {
        // A pipe or a device is no save; reading a pipe would wait for ever.
        Screens::ShowErrorMessage(this, NotRegularFileMessage(path));
        return;
    }
    if (ChooseFile(path)) {
        LoadClicked();
    }
}

bool Form1::ChooseFile(const QString& path) {
    const QFileInfo info(path);
    if (!OpenDirectory(info.absolutePath())) {
        return false;
    }
    // The same name as the file system compares names: on Windows letter
    // case makes no difference (a path the chooser spelt SAVE01.FTS names
    // the entry Save01.fts).
#ifdef Q_OS_WIN
    constexpr Qt::MatchFlags kSameName = Qt::MatchFixedString;
#else
    constexpr Qt::MatchFlags kSameName = Qt::MatchFixedString | Qt::MatchCaseSensitive;
#endif
    const auto listed = ui->File1->findItems(info.fileName(), kSameName);
    if (!listed.isEmpty()) {
        ui->File1->setCurrentItem(listed.front());
    } else {
        ShowChosenFile(info.fileName());
    }
    return true;
}

void Form1::OpenArguments(const QStringList& paths) {
    if (paths.isEmpty()) {
        const QStringList recent = RecentSaves();
        if (ui->File1->count() == 0 && !recent.isEmpty()) {
            ChooseFile(recent.front());
        }
        return;
    }
    Open(paths.front());
    if (paths.size() > 1 && !Screens::ProgramEnding()) {
        QWidget* shown = Menu_ != nullptr ? static_cast<QWidget*>(Menu_.get()) : this;
        Screens::ShowInformation(
            shown, Screens::OnlyFirstArgumentOpenedMessage(paths.front(), paths.mid(1)));
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    Open(urls.front().toLocalFile());
}

void Form1::reject() {
    if (Screens::MayLeaveEdits(this, Screens::Leaving::Program)) {
        QuitClicked();
    }
}

bool Form1::SessionMayEnd(const std::function<bool()>& mayAsk) {
    if (!HasUnsavedEdits(LoadedSave) || !mayAsk()) {
        return true;
    }
    // Over whichever screen is open.
    QWidget* shown = QApplication::activeWindow();
    return Screens::MayLeaveEdits(shown != nullptr ? shown : this, Screens::Leaving::Program);
}

// The desktop session is ending (log-out, shut-down).
void Form1::CommitData(QSessionManager& session) {
    bool asking = false;
    const bool mayEnd = SessionMayEnd([&] { return asking = session.allowsInteraction(); });
    if (asking) {
        session.release();
    }
    if (!mayEnd) {
        session.cancel();
    }
}

void Form1::FillDrives() {
    const QList<Drive> drives = Drives();
    for (const Drive& drive : drives) {
        ui->Drive1->addItem(DriveText(drive), drive.Root);
        ui->Drive1->setItemData(ui->Drive1->count() - 1, QDir::toNativeSeparators(drive.Root),
                                Qt::ToolTipRole);
    }
    DriveCount_ = ui->Drive1->count();
    FillRecentSaves();
}

void Form1::FillRecentSaves() {
    const QStringList saves = RecentSaves();
    if (saves == RecentShown_) {
        return; // the same saves in the same order (the save loaded was first already)
    }
    RecentShown_ = saves;
    while (ui->Drive1->count() > DriveCount_) {
        ui->Drive1->removeItem(ui->Drive1->count() - 1);
    }
    if (saves.isEmpty()) {
        return;
    }
    ui->Drive1->insertSeparator(DriveCount_);
    for (int i = 0; i < saves.size(); ++i) {
        ui->Drive1->addItem(Screens::RecentSaveEntry(i + 1, saves[i]));
        const int index = ui->Drive1->count() - 1;
        ui->Drive1->setItemData(index, saves[i], kRecentSaveRole);
        ui->Drive1->setItemData(index, ShownPath(saves[i]), Qt::ToolTipRole);
    }
    // The list that drops down is as wide as its longest entry, not cut to
    // the width of the closed list.
    QAbstractItemView* view = ui->Drive1->view();
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

bool Form1::OpenDirectory(const QString& path) {
    const QString dir = QDir::cleanPath(QDir(path).absolutePath());
    if (!ShowDirectory(dir)) {
        return false;
    }
    const int index = DriveIndexOf(ui->Drive1, dir);
    if (index >= 0) {
        DriveIndex_ = index;
        ui->Drive1->setCurrentIndex(index);
        LastDirOnDrive_.insert(ui->Drive1->itemData(index).toString(), dir);
    }
    return true;
}

// The user picks a drive: Dir1 goes to the directory last shown on it, or
// its root. A drive that cannot be read keeps the lists on the drive before.
// An entry of a save loaded last shows its folder with it chosen, and stays
// shown in Drive1, so that the arrow keys go on to the next one.
void Form1::DriveChosen(int index) {
    if (const QString save = ui->Drive1->itemData(index, kRecentSaveRole).toString();
        !save.isEmpty()) {
        if (!QFileInfo(save).isFile()) {
            Screens::ShowErrorMessage(this, Screens::PathNotFoundMessage(save));
        } else if (ChooseFile(save)) {
            ui->Drive1->setCurrentIndex(index);
            return;
        }
        ui->Drive1->setCurrentIndex(DriveIndex_);
        return;
    }
    const QString root = ui->Drive1->itemData(index).toString();
    if (const auto reason = UnreadableReason(root)) {
        Screens::ShowErrorMessage(this, Screens::UnreadableDriveMessage(root, *reason));
        ui->Drive1->setCurrentIndex(DriveIndex_);
        return;
    }
    QString dir = LastDirOnDrive_.value(root, root);
    if (UnreadableReason(dir)) {
        dir = root;
    }
    if (!ShowDirectory(dir)) {
        ui->Drive1->setCurrentIndex(DriveIndex_);
        return;
    }
    DriveIndex_ = index;
    LastDirOnDrive_.insert(root, dir);
}

// The user opens a directory of the list (double-click or Enter).
void Form1::DirectoryActivated(QListWidgetItem* item) {
    const QString dir = item->data(Qt::UserRole).toString();
    if (dir == DirPath_ || !ShowDirectory(dir)) {
        return;
    }
    const int index = DriveIndexOf(ui->Drive1, dir);
    if (index >= 0) {
        LastDirOnDrive_.insert(ui->Drive1->itemData(index).toString(), dir);
    }
}

// Lists the directory in Dir1 as a tree: the directories above it, itself,
// then its subdirectories.
bool Form1::ShowDirectory(const QString& path) {
    if (const auto reason = UnreadableReason(path)) {
        Screens::ShowErrorMessage(this, Screens::UnopenableFolderMessage(path, *reason));
        return false;
    }
    QStringList chain{path};
    while (const auto up = ParentDirectory(chain.front())) {
        chain.prepend(*up);
    }
    Listing listing = ListFolder(path);
    QStringList& subdirs = listing.Folders;
    SortFolderNames(subdirs);

    ui->Dir1->clear();
    auto addItem = [this](const QIcon& icon, int depth, const QString& name, const QString& dir) {
        auto* item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + name);
        item->setData(Qt::UserRole, dir);
        ui->Dir1->addItem(item);
        return item;
    };
    QListWidgetItem* current = nullptr;
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& dir = chain[depth];
        const QString name = depth == 0 ? QDir::toNativeSeparators(dir) : QFileInfo(dir).fileName();
        current = addItem(OpenFolderIcon_, depth, name, dir);
    }
    for (const QString& name : subdirs) {
        addItem(ClosedFolderIcon_, static_cast<int>(chain.size()), name, QDir(path).filePath(name));
    }
    ui->Dir1->setCurrentItem(current);

    DirPath_ = path;
    // File1 follows Dir1.
    QStringList& saves = listing.Saves;
    SortFolderNames(saves);
    ui->File1->clear();
    for (const QString& name : saves) {
        // A name that is no text shows its stray bytes as U+FFFD; the item
        // keeps the name's own bytes for the open.
        auto* item = new QListWidgetItem(FileNames::Shown(name));
        item->setData(Qt::UserRole, name);
        ui->File1->addItem(item);
    }
    return true;
}

// A file is selected: Label2 shows its full path and "読み込む" appears. A
// later change of drive or directory leaves both as they are.
void Form1::FileSelected() {
    const auto selected = ui->File1->selectedItems();
    if (!selected.isEmpty()) {
        ShowChosenFile(selected.front()->data(Qt::UserRole).toString());
    }
}

void Form1::ShowChosenFile(const QString& fileName) {
    const QString path =
        ChosenFilePath(QDir::toNativeSeparators(DirPath_), fileName, NativePathStyle());
    ChosenPath_ = QDir::fromNativeSeparators(path);
    ui->Label2->setText(FileNames::Shown(path));
    ui->Label2->setToolTip(FileNames::Shown(path));
    ui->Label3->setVisible(true);
    ui->Command1->setVisible(true);
}

// "読み込む": the main menu reads the file shown in Label2 while the chooser
// is still visible; the chooser then hides. A file that cannot be read is
// reported and the chooser stays.
void Form1::LoadClicked() {
    LoadedSave.Data.SavePath = ChosenPath_;
    auto menu = std::make_unique<Form2>();
    connect(menu.get(), &Form2::BackToChooser, this, &Form1::MenuLeft);
    if (const auto failure = Screens::FileWorkFailure(Screens::kLoadWork, [&] { menu->Load(); })) {
        Screens::ShowErrorMessage(this, *failure);
        return;
    }
    if (Screens::ProgramEnding()) {
        return; // the load met a scenario code the editor does not know
    }
    // Offered at the next start; a list that cannot be written is let be.
    RememberLoadedSave(ChosenPath_);
    FillRecentSaves();
    // While it is hidden the chooser keeps its controls but gives back its
    // window and the image it is painted into, once the event that pressed
    // "読み込む" has been handled and before the menu is first painted;
    // showing the chooser again makes them afresh.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isHidden()) {
                destroy();
            }
        },
        Qt::QueuedConnection);
    Menu_ = std::move(menu);
    Screens::ShowForm(Menu_.get());
    hide();
}

void Form1::FileMenuRequested(const QPoint& pos) {
    QListWidgetItem* item = ui->File1->itemAt(pos);
    if (item == nullptr) {
        item = ui->File1->currentItem(); // the Menu key, away from any file
    }
    QMenu menu(this);
    QString path;
    const QAction* restore = nullptr;
    if (item != nullptr) {
        ui->File1->setCurrentItem(item);
        path = QDir(DirPath_).filePath(item->data(Qt::UserRole).toString());
        restore = menu.addAction(Screens::kRestoreMenuEntry.toString());
    }
    // The saves of this folder that are gone but have backups, to be made
    // anew from one of them.
    QStringList gone;
    for (const QString& name : SavesWithBackups(DirPath_)) {
        if (IsSaveGone(QDir(DirPath_).filePath(name))) {
            gone << name;
        }
    }
    gone.sort(Qt::CaseInsensitive);
    std::vector<std::pair<const QAction*, QString>> remakes;
    for (const QString& name : gone) {
        remakes.emplace_back(menu.addAction(Screens::GoneSaveMenuEntry(name)),
                             QDir(DirPath_).filePath(name));
    }
    if (menu.isEmpty()) {
        return;
    }
    const QAction* chosen = menu.exec(ui->File1->viewport()->mapToGlobal(pos));
    if (chosen == nullptr) {
        return;
    }
    if (chosen != restore) {
        const auto remake = std::find_if(remakes.begin(), remakes.end(),
                                         [&](const auto& r) { return r.first == chosen; });
        if (remake == remakes.end()) {
            return;
        }
        path = remake->second;
    }
    RestoreDialog dialog(path, this);
    if (dialog.exec() == QDialog::Accepted && chosen != restore) {
        ShowDirectory(DirPath_); // the save made anew shows in the list
    }
}

// The main menu's "戻る": the chooser shows as the user left it, and the menu
// goes once the click that pressed it has been handled.
void Form1::MenuLeft() {
    Screens::ShowForm(this);
    Menu_.release()->deleteLater();
}

// "終了"
void Form1::QuitClicked() {
    Screens::EndProgram();
}
