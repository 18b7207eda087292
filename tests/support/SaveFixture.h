// Small save files for tests, built byte by byte.
#pragma once

#include "bytes/ByteOrder.h"
#include "files/Backup.h"
#include "files/RollbackRecord.h"
#include "files/TestSeams.h"
#include "format/SaveFields.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "save/OpenSave.h"
#include "save/SaveMessages.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

namespace Fixture {

// A save image of the given size with every byte set to fill.
inline QByteArray BlankImage(qsizetype size = SaveLayout::kMinFileSize, char fill = 0) {
    return QByteArray(size, fill);
}

// An image whose every byte differs from its neighbours, so that a byte
// written at a wrong offset shows.
inline QByteArray PatternImage(qsizetype size = SaveLayout::kMinFileSize) {
    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return image;
}

inline std::uint8_t* Bytes(QByteArray& image) {
    return reinterpret_cast<std::uint8_t*>(image.data());
}

// What a save of the data writes: the fields it owns put into a blank image.
// Two SaveData with the same image hold the same edits.
inline QByteArray EditableImage(const SaveData& data) {
    QByteArray image = BlankImage();
    PutEditableFields(data, Bytes(image));
    return image;
}

// Changes a field of each table in data, the file's last field among them:
// a save of several stretches.
inline void EditEachTable(SaveData& data) {
    data.ItemCounts[0] = 1;
    data.Battleship.Ap[0] = 2;
    data.Ms.Exp[209] = 3;
    RenamePlatoon(data, 0, QStringLiteral("先頭小隊"));
    RenamePlatoon(data, 65, QStringLiteral("共有"));
    RenameFleet(data, 19, QStringLiteral("Last"));
    data.ItemCounts[4] = -5; // the last field of the file
}

// Changes every field a save writes in data: numbers to their
// complements, and every name that a save writes to one that neither the
// fixtures nor the demo save hold.
inline void EditEveryField(SaveData& data) {
    for (const SaveField& field : SaveFields()) {
        for (int i = 0; field.Owned && !field.IsName() && i < field.Count; ++i) {
            field.Set(data, i, ~field.Get(data, i));
        }
    }
    for (int i = 0; i < SaveLayout::kPlatoonCount; ++i) {
        RenamePlatoon(data, i, QStringLiteral("改名小隊%1").arg(i));
    }
    for (int k = 10; k < SaveLayout::kFleetCount; ++k) {
        RenameFleet(data, k, QStringLiteral("改名艦隊%1").arg(k));
    }
}

// Puts a name's 18 bytes (its code page 932 form, filled with spaces).
inline void PutName(QByteArray& image, std::size_t offset, const QString& text) {
    const auto bytes = EncodeName18(text);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        WriteU8(image, offset + i, bytes[i]);
    }
}

inline QByteArray NameBytesAt(const QByteArray& image, std::size_t offset) {
    return image.mid(static_cast<qsizetype>(offset), SaveLayout::kNameSize);
}

// Snapshot bytes 7k + seed: never equal to the save pattern's byte at the
// offset they land on (unless seed is 168 or 72), and a byte placed one off
// shows as well. Different seeds tell the files apart.
inline QByteArray SnapshotImage(int seed, qsizetype size = 9215) {
    QByteArray bytes(size, '\0');
    for (qsizetype k = 0; k < size; ++k) {
        bytes[k] = static_cast<char>((k * 7 + seed) & 0xFF);
    }
    return bytes;
}

// Writes a whole file (a test's own fixture); false when it cannot.
inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything in a folder, hidden entries included: equal before and after
// exactly when nothing was created or removed there.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A save file in a fresh temporary folder, removed with the object.
class TempSave {
public:
    explicit TempSave(const QByteArray& image, const QString& name = QStringLiteral("Save01.fts"))
        : Path(Dir.filePath(name)) {
        Write(image);
    }
    void Write(const QByteArray& image) const { WriteFile(Path, image); }
    QByteArray Read() const { return ReadFile(Path); }
    QString FolderPath() const { return Dir.path(); }

    QTemporaryDir Dir;
    QString Path;
};

// Whether this system lets another program rename a file over one that the
// editor holds open (the game's save while the editor writes it): POSIX does;
// Wine and Windows before its POSIX rename refuse it, so there the case
// cannot arise.
inline bool RenameOverAnOpenFileWorks() {
    const TempSave held(QByteArray("held"));
    const BinaryFile open(held.Path, BinaryFile::Mode::ReadWrite);
    const QString next = held.Path + QStringLiteral(".new");
    SystemError error;
    return WriteFile(next, QByteArray("next")) && SystemFile::RenameOver(next, held.Path, error);
}

// The rollback record of a write into the save at savePath that was cut off
// before its record was cleared. The record file is closed again (Windows
// renames no open file).
inline void LeaveRecord(const QString& savePath, qint64 length,
                        const std::vector<RecordedSpan>& spans) {
    const BinaryFile save(savePath, BinaryFile::Mode::Read);
    RollbackRecord pending(save, RecordedWrite::Save);
    pending.Write(length, length, spans);
}

// A write into file that was cut off: the rollback record of one stretch of
// length bytes at offset, about to become fill, and the file (holding image)
// with only the first written of them changed. The torn image is returned.
inline QByteArray TearWrite(const TempSave& file, const QByteArray& image, qsizetype offset,
                            qsizetype length, char fill, qsizetype written) {
    LeaveRecord(file.Path, image.size(),
                {{offset, image.mid(offset, length), QByteArray(length, fill)}});
    QByteArray torn = image;
    torn.replace(offset, written, QByteArray(written, fill));
    file.Write(torn);
    return torn;
}

// Points the backups at a fresh folder of the test's own while it lives, and
// back at the test program's folder afterwards. Reads like a QTemporaryDir.
class OwnBackupFolder {
public:
    OwnBackupFolder() : Previous(Seams().BackupFolder) { Seams().BackupFolder = Folder.path(); }
    ~OwnBackupFolder() { Seams().BackupFolder = Previous; }
    OwnBackupFolder(const OwnBackupFolder&) = delete;
    OwnBackupFolder& operator=(const OwnBackupFolder&) = delete;

    QString path() const { return Folder.path(); }
    QString filePath(const QString& name) const { return Folder.filePath(name); }
    // Every file below the folder (the backups, in their folders, and anything
    // else left there), as a path relative to it, sorted.
    QStringList Files() const {
        QStringList files;
        QDirIterator it(Folder.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(Folder.path()).relativeFilePath(it.next());
        }
        files.sort();
        return files;
    }

private:
    QTemporaryDir Folder;
    QString Previous;
};

// An open save as it was, kept to be put back.
struct EditorState {
    explicit EditorState(OpenSave& save) : Open(save), Save(save.Data), File(save.Known) {}
    void PutBack() const {
        Open.Data = Save;
        Open.Known = File;
    }

    OpenSave& Open;
    SaveData Save;
    KnownFile File;
};

// Loads the file into save, afresh, through ReadSave.
inline void LoadImage(OpenSave& save, const TempSave& file) {
    save = OpenSave{};
    save.Data.SavePath = file.Path;
    ReadSave(save);
}

} // namespace Fixture
