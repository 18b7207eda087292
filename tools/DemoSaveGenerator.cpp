// vormel-demo: writes a demo campaign for the editor into a folder: the save
// file Save01.fts and, on request, the scenario snapshot files.
#include "DemoSave.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <exception>
#include <vector>

namespace {

// One file of the campaign, built whole in memory before anything is written to disk.
struct Output {
    QString Path;
    QByteArray Contents;
    // Judges what already lies at Path, not Contents. It has to fit the kind of file: the save
    // carries its mark behind the layout bytes, a snapshot at its very start.
    bool (*IsOurs)(const QByteArray&);
};

void Complain(const QString& text) {
    QTextStream(stderr) << text << Qt::endl;
}

// A file that is already there is replaced only when this program wrote it.
bool MayReplace(const Output& out) {
    const QFileInfo info(out.Path);
    if (!info.exists()) {
        return true;
    }
    QFile file(out.Path);
    // A folder of that name is refused here too, before any attempt to open it.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Complain(out.Path + QStringLiteral(": exists and cannot be read; nothing written"));
        return false;
    }
    // An empty file holds neither mark, so it counts as foreign and is kept.
    if (!out.IsOurs(file.readAll())) {
        Complain(out.Path +
                 QStringLiteral(": exists and is not a demo file of vormel-demo; nothing written"));
        return false;
    }
    return true;
}

bool Write(const Output& out) {
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failed write leaves the old file as it was.
    QSaveFile file(out.Path);
    // A short write counts as a failure, and commit is reached only after a full one.
    if (!file.open(QIODevice::WriteOnly) || file.write(out.Contents) != out.Contents.size() ||
        !file.commit()) {
        Complain(out.Path + QStringLiteral(": cannot be written: ") + file.errorString());
        return false;
    }
    return true;
}

int Run(const QString& folder, bool snapshots) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        Complain(QDir::toNativeSeparators(folder) +
                 QStringLiteral(": the folder cannot be created"));
        return 1;
    }
    const QDir dir(folder);
    std::vector<Output> outputs;
    // The save goes in first and alone, so the closing message can count the snapshots as size() -
    // 1.
    outputs.push_back({QDir::toNativeSeparators(dir.filePath(QStringLiteral("Save01.fts"))),
                       DemoSaveImage(), &IsDemoSave});
    if (snapshots) {
        for (const DemoSnapshotFile& f : DemoSnapshotFiles()) {
            outputs.push_back({QDir::toNativeSeparators(dir.filePath(f.Name)), DemoSnapshot(f.Code),
                               &IsDemoSnapshot});
        }
    }
    // All targets are checked before the first write: one foreign file stops the run while the
    // others are still untouched, which the "nothing written" messages rely on.
    for (const Output& out : outputs) {
        if (!MayReplace(out)) {
            return 1;
        }
    }
    // A failure here leaves the files written before it in place. They carry the marks, so a later
    // run can replace them.
    for (const Output& out : outputs) {
        if (!Write(out)) {
            return 1;
        }
    }
    // One line for the whole campaign.
    QTextStream(stdout)
        << "wrote " << QDir::toNativeSeparators(folder) << ": Save01.fts"
        << (snapshots ? QStringLiteral(" and %1 scenario snapshot files").arg(outputs.size() - 1)
                      : QString())
        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vormel-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a demo campaign for the save editor into FOLDER: the save file "
                       "Save01.fts and, with --snapshots, the scenario snapshot files "
                       "C01.BaK to C43.BaK. The same bytes are written on every run; files "
                       "already there are replaced only if vormel-demo wrote them."));
    parser.addHelpOption();
    const QCommandLineOption snapshots(
        QStringLiteral("snapshots"), QStringLiteral("Also write the 36 scenario snapshot files."));
    parser.addOption(snapshots);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("Folder to write into; created when missing."));
    // Prints the help or a parse error and ends the program itself in those cases.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // Wrong usage returns 2, a failed run 1.
    if (args.size() != 1) {
        Complain(QStringLiteral("vormel-demo: give one FOLDER (see --help)"));
        return 2;
    }
    // Building the images can throw, for example when a demo name encodes to more than 18 bytes.
    try {
        return Run(args.first(), parser.isSet(snapshots));
    } catch (const std::exception& e) {
        Complain(QStringLiteral("vormel-demo: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
