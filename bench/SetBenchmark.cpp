// vormel-save set 'Ms[*].Exp=V' over 1 000 saves in one call, against the
// editor's saves of the same change to the same files in one process
// (ReadSave, the EXP of every MS that holds one, WriteSave), and against the
// floor of the same writes in C (bench/floor: open, pread, pwrite the changed
// run, fsync, close; undoable with its record first, as the editor's).
//
// Each iteration changes every file: V alternates between 1999 and 1998. The
// saves are the demo save, in a temporary folder on the build tree's disk;
// the editor's and set's backups (one per file and load, as 「データセーブ」
// makes them) go into it too. Every write is flushed, so the figures are
// mostly the disk's; they are measured in wall time.
#include "DemoSave.h"
#include "FloorJobs.h"
#include "cli/EditCommands.h"
#include "files/Backup.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/TestSeams.h"
#include "format/SaveLayout.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The save the benchmarks have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

namespace {

using namespace SaveLayout;

constexpr int kSaves = 1000;

class ThousandSaves {
public:
    // others: how many backups of other saves the backup folder holds before
    // the first iteration: 20 of each of others / 20 saves in another folder.
    explicit ThousandSaves(int others = 0) {
        const QByteArray save = DemoSaveImage();
        for (int n = 0; n < kSaves; ++n) {
            Paths.push_back(
                Dir.filePath(QStringLiteral("Save%1.fts").arg(n, 4, 10, QLatin1Char('0'))));
            QFile f(Paths.back());
            if (!f.open(QIODevice::WriteOnly) || f.write(save) != save.size()) {
                Failed = true;
            }
        }
        Seams().BackupFolder = Dir.filePath(QStringLiteral("backups"));
        Seams().RecordFolder = Dir.filePath(QStringLiteral("records"));
        MakeOtherBackups(others, save);
    }

    std::vector<FileName> Names() const {
        std::vector<FileName> names;
        for (const QString& path : Paths) {
            names.push_back(FileNameOf(path));
        }
        return names;
    }

    QTemporaryDir Dir;
    QStringList Paths;
    bool Failed = false;

private:
    // One backup of each other save as the editor makes it, and the rest of
    // its 20 beside it, named as the editor names them.
    void MakeOtherBackups(int others, const QByteArray& save) {
        const QDir folder(Dir.filePath(QStringLiteral("other")));
        if (others == 0 || !folder.mkpath(QStringLiteral("."))) {
            return;
        }
        for (int n = 0; n < others / kBackupsKeptPerSave; ++n) {
            const QString path =
                folder.filePath(QStringLiteral("Save%1.fts").arg(n, 4, 10, QLatin1Char('0')));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(save) != save.size()) {
                Failed = true;
                return;
            }
            f.close();
            BinaryFile file(path, BinaryFile::Mode::Read);
            const QDir backups = QFileInfo(BackUpSaveFile(file)).dir();
            for (int k = 1; k < kBackupsKeptPerSave; ++k) {
                QFile b(backups.filePath(
                    QStringLiteral("20200101T0000%1Z.bak").arg(k, 2, 10, QLatin1Char('0'))));
                if (!b.open(QIODevice::WriteOnly) || b.write(save) != save.size()) {
                    Failed = true;
                    return;
                }
            }
        }
    }
};

int ExpOf(std::int64_t iteration) {
    return iteration % 2 == 0 ? 1999 : 1998;
}

// others:0 with no other backups in the backup folder, others:20000 with
// the backups of 1 000 other saves there.
void BM_Set(benchmark::State& state) {
    const ThousandSaves saves(static_cast<int>(state.range(0)));
    const std::vector<FileName> names = saves.Names();
    std::int64_t turn = 0;
    for (auto _ : state) {
        QString out;
        QString err;
        TextOutput outText(&out);
        TextOutput errText(&err);
        const int status = EditCommands::Set(
            names, {QStringLiteral("Ms[*].Exp=%1").arg(ExpOf(turn++))}, {}, outText, errText);
        if (status != 0 || saves.Failed) {
            state.SkipWithError("set failed");
            break;
        }
    }
    state.counters["saves"] = kSaves;
}

void BM_EditorSaves(benchmark::State& state) {
    const ThousandSaves saves;
    std::int64_t turn = 0;
    for (auto _ : state) {
        const auto exp = static_cast<std::int16_t>(ExpOf(turn++));
        for (const QString& path : saves.Paths) {
            LoadedSave.Data = SaveData{};
            LoadedSave.Data.SavePath = path;
            ReadSave(LoadedSave);
            for (int i = 0; i < kMsCount; ++i) {
                if (LoadedSave.Data.Ms.UnitType[i] != 255) {
                    LoadedSave.Data.Ms.Exp[i] = exp;
                }
            }
            WriteSave(LoadedSave);
        }
    }
    state.counters["saves"] = kSaves;
}

// The floor, undoable or not: for each file, the layout with every MS's EXP
// set is what its owned bytes become.
void Floor(benchmark::State& state, bool undoable) {
    const ThousandSaves saves;
    QByteArray images[2];
    for (int t = 0; t < 2; ++t) {
        images[t] = DemoSaveImage().left(static_cast<qsizetype>(kMinFileSize));
        for (int i = 0; i < kMsCount; ++i) {
            if (static_cast<std::uint8_t>(
                    images[t][static_cast<qsizetype>(MsField(i, kMsUnitType))]) != 255) {
                WriteS16Le(images[t], MsField(i, kMsExp), static_cast<std::int16_t>(ExpOf(t)));
            }
        }
    }
    const QString recordFile = saves.Dir.filePath(QStringLiteral("floor.rollback"));
    QFile record(recordFile);
    if (!record.open(QIODevice::WriteOnly) || record.write(QByteArray(64 * 1024, '\0')) < 0) {
        state.SkipWithError("no record file");
        return;
    }
    record.close();
    const QByteArray recordPath = QFile::encodeName(recordFile);
    std::vector<QByteArray> paths;
    for (const QString& path : saves.Paths) {
        paths.push_back(QFile::encodeName(path));
    }
    std::vector<unsigned char> scratch(FLOOR_SCRATCH(kMinFileSize, 0));
    std::int64_t turn = 0;
    for (auto _ : state) {
        const QByteArray& image = images[turn++ % 2];
        for (const QByteArray& path : paths) {
            const floor_job job =
                FloorJobs::SaveJob(path, image, undoable ? recordPath.constData() : nullptr);
            if (floor_write(&job, scratch.data()) <= 0) {
                state.SkipWithError("floor_write wrote nothing");
                return;
            }
        }
    }
    state.counters["saves"] = kSaves;
}

void BM_Floor(benchmark::State& state) {
    Floor(state, false);
}

void BM_FloorUndoable(benchmark::State& state) {
    Floor(state, true);
}

} // namespace

BENCHMARK(BM_Set)
    ->ArgName("others")
    ->Arg(0)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EditorSaves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorUndoable)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
