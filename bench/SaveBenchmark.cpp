// Time of the save operations on the demo save, in a temporary folder:
// ReadSave (and its parse of the fields alone), WriteSave with no change,
// one changed name and every field changed (and the first save after a
// load, which also backs the file up), and scenario changes with and without
// a start position.
//
// Beside them, the BM_Floor* cases do the same jobs on the same files with
// nothing but the system calls they need (bench/floor, in C): the ratio of an
// operation to its floor is the figure to watch. Run with
// --benchmark_enable_random_interleaving=true and repetitions, so that the
// two meet the machine's load alike.
//
// Every write is flushed to the disk (fsync), so the figures of the writing
// operations are mostly the disk's; they are measured in wall time.
#include "DemoSave.h"
#include "FloorJobs.h"
#include "SaveFixture.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/Backup.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioChange.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The save the benchmarks have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

namespace {

constexpr std::uint8_t kSnapshotCodes[] = {1, 2, 3, 40};

using namespace SaveLayout;
using namespace FloorJobs;

constexpr qint64 kMiB = 1024 * 1024;

// The folder of the editor's rollback records in its data folder.
const QString kRecords = QStringLiteral("vormel-editor/rollback");

// The demo save and the snapshots of codes 1, 2, 3 and 40 in a fresh folder,
// loaded. A length in MiB makes the save that long: the demo save followed
// by zero bytes.
class DemoFolder {
public:
    explicit DemoFolder(qint64 mebibytes = 0) {
        QByteArray save = DemoSaveImage();
        if (mebibytes > 0) {
            save.append(QByteArray(mebibytes * kMiB - save.size(), '\0'));
        }
        Write(QStringLiteral("Save01.fts"), save);
        for (const std::uint8_t code : kSnapshotCodes) {
            Write(ScenarioByCode(code)->SnapshotFile.toString(), DemoSnapshot(code));
        }
        // The editor's data folder in the fixture's, found as the editor finds
        // it on every load and save: from XDG_DATA_HOME.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.path()));
        LoadedSave = OpenSave{};
        LoadedSave.Data.SavePath = Dir.filePath(QStringLiteral("Save01.fts"));
        ReadSave(LoadedSave);
    }
    ~DemoFolder() {
        if (DataHome) {
            qputenv("XDG_DATA_HOME", *DataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    QDir Folder() const { return QDir(Dir.path()); }
    // A path of the folder as the C floor takes it.
    QByteArray NativePath(const QString& name) const {
        return QFile::encodeName(Dir.filePath(name));
    }
    QByteArray SavePath() const { return NativePath(QStringLiteral("Save01.fts")); }
    // A record file for the undoable floors, made once, as the editor's is,
    // in the folder of the editor's records.
    QByteArray RecordFile() const {
        QDir(Dir.path()).mkpath(kRecords);
        Write(kRecords + QStringLiteral("/floor.rollback"), QByteArray(64 * 1024, '\0'));
        return NativePath(kRecords + QStringLiteral("/floor.rollback"));
    }

    // The save's layout bytes as they are on disk now.
    QByteArray Layout() const {
        QFile f(Dir.filePath(QStringLiteral("Save01.fts")));
        if (!f.open(QIODevice::ReadOnly)) {
            throw SaveFileError(QStringLiteral("cannot read ") + f.fileName());
        }
        return f.read(static_cast<qint64>(kMinFileSize));
    }

private:
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile f(Dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            throw SaveFileError(QStringLiteral("cannot write ") + f.fileName());
        }
    }

    QTemporaryDir Dir;
    std::optional<QByteArray> DataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME")
                                             ? std::optional(qgetenv("XDG_DATA_HOME"))
                                             : std::nullopt;
};

// record:0 a save the editor never wrote, record:1 one it did: the load then
// finds the save's rollback record file, cleared, and reads its first bytes.
void BM_ReadSave(benchmark::State& state) {
    const DemoFolder demo;
    if (state.range(0) == 1) {
        RenamePlatoon(LoadedSave.Data, 0, QStringLiteral("前衛"));
        WriteSave(LoadedSave);
        ReadSave(LoadedSave);
    }
    for (auto _ : state) {
        ReadSave(LoadedSave);
    }
}

// The part of the load that is not the file's: the demo save's fields parsed
// into the loaded save, as ReadSave does once the file is read.
void BM_ParseSaveImage(benchmark::State& state) {
    const DemoFolder demo;
    const QByteArray image = demo.Layout();
    for (auto _ : state) {
        ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), LoadedSave.Data);
        benchmark::ClobberMemory();
    }
}

void BM_WriteSaveNoChange(benchmark::State& state) {
    const DemoFolder demo;
    for (auto _ : state) {
        WriteSave(LoadedSave);
    }
}

// One platoon name, alternating between two names so that every save
// changes it; the backup is made before the timing starts.
void BM_WriteSaveOneName(benchmark::State& state) {
    const DemoFolder demo;
    const QString names[] = {QStringLiteral("レッド小隊"), QStringLiteral("ブルー小隊")};
    RenamePlatoon(LoadedSave.Data, 0, names[0]);
    WriteSave(LoadedSave);
    int turn = 1;
    for (auto _ : state) {
        RenamePlatoon(LoadedSave.Data, 0, names[turn]);
        turn ^= 1;
        WriteSave(LoadedSave);
    }
}

// Every field, alternating between the loaded values and changed ones: each
// save starts from what the one before it wrote.
void BM_WriteSaveEveryField(benchmark::State& state) {
    const DemoFolder demo;
    SaveData other = LoadedSave.Data;
    Fixture::EditEveryField(LoadedSave.Data);
    WriteSave(LoadedSave);
    for (auto _ : state) {
        // What the editor knows of the file (LoadedSave.Known) stays: only the
        // fields swap.
        state.PauseTiming();
        std::swap(LoadedSave.Data, other);
        state.ResumeTiming();
        WriteSave(LoadedSave);
    }
}

// The first save after a load: one name and the backup of the whole file.
void BM_WriteSaveOneNameFirstAfterLoad(benchmark::State& state) {
    const DemoFolder demo;
    const QString names[] = {QStringLiteral("レッド小隊"), QStringLiteral("ブルー小隊")};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReadSave(LoadedSave);
        RenamePlatoon(LoadedSave.Data, 0, names[turn]);
        turn ^= 1;
        state.ResumeTiming();
        WriteSave(LoadedSave);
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
    ChangeScenario(LoadedSave, *entries[1], demo.Folder());
    int turn = 0;
    for (auto _ : state) {
        ChangeScenario(LoadedSave, *entries[turn], demo.Folder());
        turn ^= 1;
    }
    state.SetLabel(start ? "with a start position" : "without a start position");
}

// The no-change save that comes first after a load (its backup still due),
// which finds that nothing is to be written without a system call: on the
// demo save as it is (MiB:0) and on one of 100 MiB.
void BM_WriteSaveNoChangeFirstAfterLoad(benchmark::State& state) {
    const DemoFolder demo(state.range(0));
    for (auto _ : state) {
        LoadedSave.Known.BackupMade = false;
        WriteSave(LoadedSave);
    }
}

// The floors. Each case runs one floor_* call per iteration and stops with an
// error when a call fails or writes other than it should.

// The floor of BM_ReadSave: open, fstat, read, close, and between them the
// look for the save's two rollback records (of this version's name and of
// the earlier one) as the editor's load makes it: record:0 in a folder not
// made yet, record:1 where the first is there, cleared.
void FloorLoad(benchmark::State& state, bool lookForRecords) {
    const DemoFolder demo;
    const QByteArray path = demo.SavePath();
    const QByteArray record = lookForRecords && state.range(0) == 1
                                  ? demo.RecordFile()
                                  : demo.NativePath(kRecords + QStringLiteral("/0-0.rollback"));
    const QByteArray earlier = demo.NativePath(kRecords + QStringLiteral("/0.rollback"));
    const char* const records[] = {record.constData(), earlier.constData(), nullptr};
    std::vector<unsigned char> image(kMinFileSize);
    for (auto _ : state) {
        if (floor_load(path.constData(), lookForRecords ? records : nullptr, image.data(),
                       image.size()) != 0) {
            state.SkipWithError("floor_load failed");
            break;
        }
    }
}
void BM_FloorLoad(benchmark::State& state) {
    FloorLoad(state, true);
}
// Only the calls on the save: open, fstat, read, close.
void BM_FloorLoadPlain(benchmark::State& state) {
    FloorLoad(state, false);
}

// Runs the jobs in turn, one per iteration; the writes of the last one
// become the "writes" counter.
void RunFloor(benchmark::State& state, const std::vector<floor_job>& jobs) {
    std::size_t scratchSize = 0;
    for (const floor_job& job : jobs) {
        scratchSize = std::max(scratchSize, FLOOR_SCRATCH(job.layout_size, job.snapshot_size));
    }
    std::vector<unsigned char> scratch(scratchSize);
    std::size_t turn = 0;
    int writes = 0;
    for (auto _ : state) {
        writes = floor_write(&jobs[turn], scratch.data());
        turn = (turn + 1) % jobs.size();
        if (writes < 0) {
            state.SkipWithError("floor_write failed");
            break;
        }
    }
    state.counters["writes"] = writes;
}

// A save's floor, alternating between the layouts of two edits of the demo
// save. Undoable, it is done as the editor's writes are: a rollback record
// written and flushed before the save, cleared after (see floor_write), the
// least that such a write costs.
void FloorSave(benchmark::State& state, const DemoFolder& demo,
               const std::function<void()> (&edits)[2], bool undoable) {
    QByteArray layouts[2];
    for (int k = 0; k < 2; ++k) {
        layouts[k] = demo.Layout();
        edits[k]();
        PutEditableFields(LoadedSave.Data, reinterpret_cast<std::uint8_t*>(layouts[k].data()));
    }
    const QByteArray path = demo.SavePath();
    const QByteArray record = undoable ? demo.RecordFile() : QByteArray();
    const char* recordPath = undoable ? record.constData() : nullptr;
    RunFloor(state, {SaveJob(path, layouts[0], recordPath), SaveJob(path, layouts[1], recordPath)});
}

// The floor of BM_WriteSaveEveryField: every field, alternating between
// changed values and the loaded ones.
void FloorEveryField(benchmark::State& state, bool undoable) {
    const DemoFolder demo;
    const SaveData loaded = LoadedSave.Data;
    const std::function<void()> edits[2] = {[] { Fixture::EditEveryField(LoadedSave.Data); },
                                            [&] { LoadedSave.Data = loaded; }};
    FloorSave(state, demo, edits, undoable);
}
void BM_FloorWriteEveryField(benchmark::State& state) {
    FloorEveryField(state, false);
}
void BM_FloorUndoableWriteEveryField(benchmark::State& state) {
    FloorEveryField(state, true);
}

// The floor of the backup in BM_WriteSaveOneNameFirstAfterLoad: a plain copy
// of the save into a new file, flushed (floor_copy). The first save after a
// load is held against this and BM_FloorUndoableWriteOneName together.
void BM_FloorCopy(benchmark::State& state) {
    const DemoFolder demo;
    const QByteArray save = demo.SavePath();
    const QByteArray copy = demo.NativePath(QStringLiteral("Save01.fts.copy"));
    std::vector<unsigned char> scratch(64 * 1024);
    for (auto _ : state) {
        if (floor_copy(save.constData(), copy.constData(), scratch.data(), scratch.size()) != 0) {
            state.SkipWithError("floor_copy failed");
            break;
        }
    }
}

// The floor of BM_WriteSaveOneName: platoon 0's name alternating between the
// same two names.
void FloorOneName(benchmark::State& state, bool undoable) {
    const DemoFolder demo;
    const std::function<void()> edits[2] = {
        [] { RenamePlatoon(LoadedSave.Data, 0, QStringLiteral("レッド小隊")); },
        [] { RenamePlatoon(LoadedSave.Data, 0, QStringLiteral("ブルー小隊")); }};
    FloorSave(state, demo, edits, undoable);
}
void BM_FloorWriteOneName(benchmark::State& state) {
    FloorOneName(state, false);
}
void BM_FloorUndoableWriteOneName(benchmark::State& state) {
    FloorOneName(state, true);
}

// The floor of BM_ChangeScenario, alternating between the same two codes;
// undoable as FloorEveryField.
void FloorChangeScenario(benchmark::State& state, bool start, bool undoable) {
    const DemoFolder demo;
    const ScenarioEntry* entries[] = {ScenarioByCode(start ? 1 : 2),
                                      ScenarioByCode(start ? 40 : 3)};
    const QByteArray save = demo.SavePath();
    const QByteArray snapshots[] = {demo.NativePath(entries[0]->SnapshotFile.toString()),
                                    demo.NativePath(entries[1]->SnapshotFile.toString())};
    const QByteArray record = undoable ? demo.RecordFile() : QByteArray();
    const char* recordPath = undoable ? record.constData() : nullptr;
    RunFloor(state, {ScenarioJob(save, snapshots[0], *entries[0], recordPath),
                     ScenarioJob(save, snapshots[1], *entries[1], recordPath)});
    state.SetLabel(start ? "with a start position" : "without a start position");
}
void BM_FloorChangeScenario(benchmark::State& state) {
    FloorChangeScenario(state, state.range(0) != 0, false);
}
void BM_FloorUndoableChangeScenario(benchmark::State& state) {
    FloorChangeScenario(state, true, true);
}

} // namespace

BENCHMARK(BM_ReadSave)
    ->ArgName("record")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ParseSaveImage)->Unit(benchmark::kMicrosecond)->UseRealTime();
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

BENCHMARK(BM_WriteSaveNoChangeFirstAfterLoad)
    ->ArgName("MiB")
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_FloorLoad)
    ->ArgName("record")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_FloorLoadPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorWriteEveryField)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorUndoableWriteEveryField)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorWriteOneName)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorUndoableWriteOneName)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorUndoableChangeScenario)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorChangeScenario)
    ->ArgName("start")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
