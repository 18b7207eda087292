// Time of the file chooser's listing of a large folder: Form1 opening a
// folder of 100 000 entries (Dir1 and File1 filled), beside its floor, one
// readdir pass that sorts the entries by their type and matches "Save*.fts"
// in any letter case (bench/floor, in C). Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
//
// The folder holds 1 000 subfolders, 1 000 save files (names in three letter
// cases), 1 000 names that nearly match and 97 000 other files, all empty.
// It is made once per run, in the temporary folder.
#include "ChooserListing.h"
#include "FileFloor.h"
#include "screens/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kFolders = 1000;
constexpr int kSaves = 1000;
constexpr int kNearMisses = 1000;
constexpr int kOthers = 97000;

void MakeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::close(fd) != 0) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
}

// The large folder, and an empty one to open between two timed listings.
struct Folders {
    QTemporaryDir Dir;
    QString Large = Dir.filePath(QStringLiteral("large"));
    QString Empty = Dir.filePath(QStringLiteral("empty"));

    Folders() {
        const QDir top(Dir.path());
        if (!top.mkdir(QStringLiteral("large")) || !top.mkdir(QStringLiteral("empty"))) {
            throw std::runtime_error("cannot create the benchmark folders");
        }
        const QDir large(Large);
        const char* const saveNames[] = {"Save%1.fts", "SAVE%1.FTS", "save%1.Fts"};
        const char* const nearNames[] = {"Save%1.ftx", "Sav%1.fts", "xSave%1.fts"};
        for (int i = 0; i < kFolders; ++i) {
            if (!large.mkdir(QStringLiteral("Folder%1").arg(i, 5, 10, QLatin1Char('0')))) {
                throw std::runtime_error("cannot create a subfolder");
            }
        }
        for (int i = 0; i < kSaves; ++i) {
            MakeFile(large.filePath(
                QString::fromLatin1(saveNames[i % 3]).arg(i, 5, 10, QLatin1Char('0'))));
        }
        for (int i = 0; i < kNearMisses; ++i) {
            MakeFile(large.filePath(
                QString::fromLatin1(nearNames[i % 3]).arg(i, 5, 10, QLatin1Char('0'))));
        }
        for (int i = 0; i < kOthers; ++i) {
            MakeFile(large.filePath(QStringLiteral("data%1.bin").arg(i, 5, 10, QLatin1Char('0'))));
        }
    }
};

const Folders& TheFolders() {
    static const Folders folders;
    return folders;
}

void BM_File1List(benchmark::State& state) {
    const Folders& folders = TheFolders();
    Form1 form;
    for (auto _ : state) {
        state.PauseTiming();
        OpenAndWait(form, folders.Empty, 0, 1);
        state.ResumeTiming();
        OpenAndWait(form, folders.Large, kSaves, kFolders);
    }
}

void BM_FloorList(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(TheFolders().Large);
    for (auto _ : state) {
        std::size_t folders = 0;
        std::size_t saves = 0;
        if (floor_list(path.constData(), &folders, &saves) != 0 ||
            folders != static_cast<std::size_t>(kFolders) ||
            saves != static_cast<std::size_t>(kSaves)) {
            state.SkipWithError("floor_list failed or counted wrong");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_File1List)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorList)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
