// The editor's operations on a save, one per run, for the power-cut tests
// (PowerCutTest.cpp runs it under the journal's interposer):
//   files_power_cut_driver save SAVE              a 「データセーブ」 of a field of each table
//   files_power_cut_driver scenario SAVE FOLDER CODE  a scenario change, the snapshot in FOLDER
// The data folder is the usual one (XDG_DATA_HOME). Exits with 0 when the
// operation went ahead, 2 with its message when it did not.
#include "SaveFixture.h"
#include "catalogues/ScenarioCatalogue.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"
#include "scenario/ScenarioChange.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: files_power_cut_driver save|scenario SAVE [FOLDER CODE]\n", stderr);
        return 2;
    }
    try {
        OpenSave save;
        save.Data.SavePath = args[2];
        ReadSave(save);
        std::optional<QString> warning;
        if (args[1] == QLatin1String("save")) {
            Fixture::EditEachTable(save.Data);
            warning = WriteSave(save);
        } else if (args[1] == QLatin1String("scenario") && args.size() == 5) {
            const ScenarioEntry* entry = ScenarioByCode(static_cast<std::uint8_t>(args[4].toInt()));
            if (entry == nullptr) {
                std::fputs("no scenario of that code\n", stderr);
                return 2;
            }
            warning = ChangeScenario(save, *entry, QDir(args[3]));
        } else {
            std::fputs("unknown operation\n", stderr);
            return 2;
        }
        if (warning) {
            std::fprintf(stderr, "%s\n", qPrintable(*warning));
        }
        return 0;
    } catch (const SaveFileError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message));
        return 2;
    }
}
