// Time of the file chooser listing a folder of 100 000 entries (99 000 other
// files, 500 saves and 500 folders) into Dir1 and File1, against the floor:
// one readdir pass over the same folder that reads each entry's name and
// type and does nothing else.
#include "Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

namespace {

constexpr int kOtherFiles = 99000;
constexpr int kSaves = 500;
constexpr int kFolders = 500;

const QTemporaryDir& BigFolder() {
    static const QTemporaryDir* folder = [] {
        auto* dir = new QTemporaryDir;
        const QDir d(dir->path());
        const auto touch = [&d](const QString& name) {
            QFile file(d.filePath(name));
            if (!file.open(QIODevice::WriteOnly)) {
                std::abort();
            }
        };
        for (int i = 0; i < kOtherFiles; ++i) {
            touch(QStringLiteral("data%1.bin").arg(i, 5, 10, QLatin1Char('0')));
        }
        for (int i = 0; i < kSaves; ++i) {
            touch(QStringLiteral("Save%1.fts").arg(i, 3, 10, QLatin1Char('0')));
        }
        for (int i = 0; i < kFolders; ++i) {
            d.mkdir(QStringLiteral("folder%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        return dir;
    }();
    return *folder;
}

void BM_ReaddirFloor(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(BigFolder().path());
    for (auto _ : state) {
        DIR* dir = opendir(path.constData());
        std::size_t names = 0;
        int types = 0;
        while (const dirent* entry = readdir(dir)) {
            names += std::strlen(entry->d_name);
            types += entry->d_type;
        }
        closedir(dir);
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(types);
    }
}

void BM_ChooserListsTheFolder(benchmark::State& state) {
    const QString path = BigFolder().path();
    Form1 form;
    for (auto _ : state) {
        // Between two folders, as the user goes there and back.
        form.OpenDirectory(QDir::tempPath());
        const auto start = std::chrono::steady_clock::now();
        form.OpenDirectory(path);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

} // namespace

BENCHMARK(BM_ReaddirFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooserListsTheFolder)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
