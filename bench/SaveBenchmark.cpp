// Time of the save operations on the demo save, in a temporary folder:
// ReadSave, WriteSave with no change, one changed name and every field
// changed (and the first save after a load, which also backs the file up),
// and scenario changes with and without a start position.
//
// Every write is flushed to the disk (fsync), so the figures of the writing
// operations are mostly the disk's; they are measured in wall time.
#include "Backup.h"
#include "DemoSave.h"
#include "LoadedSave.h"
#include "RollbackRecord.h"
#include "SaveError.h"
#include "SaveFixture.h"
#include "SaveLayout.h"
#include "ScenarioCatalogue.h"
#include "ScenarioChange.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <utility>

namespace {

constexpr std::uint8_t kSnapshotCodes[] = {1, 2, 3, 40};

// The demo save and the snapshots of codes 1, 2, 3 and 40 in a fresh folder,
// loaded.
class DemoFolder {
public:
    DemoFolder() {
        Write(QStringLiteral("Save01.fts"), DemoSaveImage());
        for (const std::uint8_t code : kSnapshotCodes) {
            Write(ScenarioByCode(code)->SnapshotFile.toString(), DemoSnapshot(code));
        }
        BackupFolderOverride = Dir.filePath(QStringLiteral("backups"));
        RecordFolderOverride = Dir.filePath(QStringLiteral("records"));
        LoadedSave = SaveData{};
        LoadedSave.SavePath = Dir.filePath(QStringLiteral("Save01.fts"));
        ReadSave();
    }
    ~DemoFolder() {
        BackupFolderOverride.clear();
        RecordFolderOverride.clear();
    }
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    QDir Folder() const { return QDir(Dir.path()); }

private:
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(Dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            throw SaveFileError(QStringLiteral("cannot write ") + f.fileName());
        }
    }

    QTemporaryDir Dir;
};

void BM_ReadSave(benchmark::State& state) {
    const DemoFolder demo;
    for (auto _ : state) {
        ReadSave();
    }
}

void BM_WriteSaveNoChange(benchmark::State& state) {
    const DemoFolder demo;
    for (auto _ : state) {
        WriteSave();
    }
}

// One platoon name, alternating between two names so that every save
// changes it; the backup is made before the timing starts.
void BM_WriteSaveOneName(benchmark::State& state) {
    const DemoFolder demo;
    const QString names[] = {QStringLiteral("レッド小隊"), QStringLiteral("ブルー小隊")};
    RenamePlatoon(0, names[0]);
    WriteSave();
    int turn = 1;
    for (auto _ : state) {
        RenamePlatoon(0, names[turn]);
        turn ^= 1;
        WriteSave();
    }
}

// Every field, alternating between the loaded values and changed ones: each
// save starts from what the one before it wrote.
void BM_WriteSaveEveryField(benchmark::State& state) {
    const DemoFolder demo;
    SaveData other = LoadedSave;
    Fixture::EditEveryField();
    WriteSave();
    for (auto _ : state) {
        std::swap(LoadedSave, other);
        LoadedSave.Known = other.Known;
        WriteSave();
    }
}

// The first save after a load: one name and the backup of the whole file.
void BM_WriteSaveOneNameFirstAfterLoad(benchmark::State& state) {
    const DemoFolder demo;
    const QString names[] = {QStringLiteral("レッド小隊"), QStringLiteral("ブルー小隊")};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReadSave();
        RenamePlatoon(0, names[turn]);
        turn ^= 1;
        state.ResumeTiming();
        WriteSave();
    }
}

// Alternating between two scenarios, so that every change writes: codes 1
// and 40 (both with a start position) or 2 and 3 (neither). The backup of the
// first change is made before the timing starts.
void BM_ChangeScenario(benchmark::State& state) {
    const DemoFolder demo;
    const bool start = state.range(0) != 0;
    const ScenarioEntry* entries[] = {ScenarioByCode(start ? 1 : 2),
                                      ScenarioByCode(start ? 40 : 3)};
    ChangeScenario(*entries[1], demo.Folder());
    int turn = 0;
    for (auto _ : state) {
        ChangeScenario(*entries[turn], demo.Folder());
        turn ^= 1;
    }
    state.SetLabel(start ? "with a start position" : "without a start position");
}

} // namespace

BENCHMARK(BM_ReadSave)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteSaveNoChange)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteSaveOneName)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteSaveEveryField)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WriteSaveOneNameFirstAfterLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ChangeScenario)
    ->ArgName("start")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
