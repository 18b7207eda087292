// Runs one save operation on the save file FOLDER/Save01.fts, for
// scripts/syscalls.sh to count its system calls under strace:
//
//   syscall_driver load|save-none|save-name|save-name-again|save-all|scenario FOLDER
//
// load             ReadSave
// save-none        ReadSave, then WriteSave without an edit
// save-name        ReadSave, one platoon renamed, then WriteSave: the first
//                  save after a load, so it makes the backup too
// save-name-again  as save-name, but the backup is made by an earlier save
// save-all         as save-name-again, but every field a save writes changed
// scenario         ReadSave, then a change to scenario 1 (start position)
//                  from FOLDER/C01.BaK
//
// floor-load, floor-save-none, floor-save-all, floor-scenario:
// the floor of the operation of that name, the same job done by bench/floor
// (in C) with only the calls it needs.
//
// The measured operation stands between two marker lines written to the
// standard error ("<<measure>>" and "<</measure>>"), so that the script counts
// its calls only, not those of loading the file first or of starting up.
// bench/chooser_driver does the same for the file chooser.
// Backups go to FOLDER/backups, rollback records to FOLDER/records.
#include "FloorJobs.h"
#include "MeasureMarkers.h"
#include "SaveFixture.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/Backup.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "files/TestSeams.h"
#include "format/SaveImage.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioChange.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <vector>

namespace {

// The save the benchmarks have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

namespace {

// Runs a floor job between the markers.
int MeasureFloor(const floor_job& job) {
    std::vector<unsigned char> scratch(FLOOR_SCRATCH(job.layout_size, job.snapshot_size));
    return Measure([&] {
        if (floor_write(&job, scratch.data()) < 0) {
            throw SaveFileError(QStringLiteral("floor_write failed"));
        }
    });
}

// The save's layout bytes as they are on disk.
QByteArray Layout(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SaveFileError(QStringLiteral("cannot read ") + path);
    }
    return file.read(static_cast<qint64>(SaveLayout::kMinFileSize));
}

// The floors of the operations.
int RunFloor(const QString& operation, const QDir& folder) {
    const QByteArray save = QFile::encodeName(LoadedSave.Data.SavePath);
    if (operation == QStringLiteral("floor-load")) {
        std::vector<unsigned char> image(SaveLayout::kMinFileSize);
        return Measure([&] {
            if (floor_load(save.constData(), nullptr, image.data(), image.size()) != 0) {
                throw SaveFileError(QStringLiteral("floor_load failed"));
            }
        });
    }
    if (operation == QStringLiteral("floor-save-none")) {
        const QByteArray image = Layout(LoadedSave.Data.SavePath);
        return MeasureFloor(FloorJobs::SaveJob(save, image));
    }
    if (operation == QStringLiteral("floor-save-all")) {
        QByteArray image = Layout(LoadedSave.Data.SavePath);
        ReadSave(LoadedSave);
        Fixture::EditEveryField(LoadedSave.Data);
        PutEditableFields(LoadedSave.Data, reinterpret_cast<std::uint8_t*>(image.data()));
        return MeasureFloor(FloorJobs::SaveJob(save, image));
    }
    if (operation == QStringLiteral("floor-scenario")) {
        const ScenarioEntry& entry = *ScenarioByCode(1);
        const QByteArray snapshot =
            QFile::encodeName(folder.filePath(entry.SnapshotFile.toString()));
        return MeasureFloor(FloorJobs::ScenarioJob(save, snapshot, entry));
    }
    std::fprintf(stderr, "unknown operation: %s\n", qPrintable(operation));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s [floor-]load|save-none|save-name|save-name-again|save-all|"
                     "scenario FOLDER\n",
                     argv[0]);
        return 2;
    }
    const QString operation = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    Seams().BackupFolder = folder.filePath(QStringLiteral("backups"));
    Seams().RecordFolder = folder.filePath(QStringLiteral("records"));
    LoadedSave.Data.SavePath = folder.filePath(QStringLiteral("Save01.fts"));
    const QString newName = QStringLiteral("レッド小隊");

    try {
        if (operation.startsWith(QStringLiteral("floor-"))) {
            return RunFloor(operation, folder);
        }
        if (operation == QStringLiteral("load")) {
            return Measure([] { ReadSave(LoadedSave); });
        }
        ReadSave(LoadedSave);
        if (operation == QStringLiteral("save-none")) {
            return Measure([] { WriteSave(LoadedSave); });
        }
        if (operation == QStringLiteral("save-name")) {
            RenamePlatoon(LoadedSave.Data, 0, newName);
            return Measure([] { WriteSave(LoadedSave); });
        }
        if (operation == QStringLiteral("save-name-again")) {
            RenameFleet(LoadedSave.Data, 15,
                        QStringLiteral("予備艦隊")); // an earlier save, with the backup
            WriteSave(LoadedSave);
            RenamePlatoon(LoadedSave.Data, 0, newName);
            return Measure([] { WriteSave(LoadedSave); });
        }
        if (operation == QStringLiteral("save-all")) {
            RenameFleet(LoadedSave.Data, 15,
                        QStringLiteral("予備艦隊")); // an earlier save, with the backup
            WriteSave(LoadedSave);
            Fixture::EditEveryField(LoadedSave.Data);
            return Measure([] { WriteSave(LoadedSave); });
        }
        if (operation == QStringLiteral("scenario")) {
            return Measure([&] { ChangeScenario(LoadedSave, *ScenarioByCode(1), folder); });
        }
    } catch (const SaveFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown operation: %s\n", argv[1]);
    return 2;
}
