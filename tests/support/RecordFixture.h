// A fixture for tests of the rollback records: each test starts from a
// fresh open save, with the records and the backups in folders of its
// own (the program's other tests may leave a record in theirs, as a save
// that could not put its bytes back keeps one, and the order of the tests
// is the linker's), and leaves every seam as it found it.
#pragma once

#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/TestSeams.h"
#include "save/OpenSave.h"
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Fixture {

// The save the record tests have open, as the editor would have it.
inline OpenSave LoadedSave;

class RecordFolderTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;

    void SetUp() override {
        LoadedSave = OpenSave{};
        Seams().RecordFolder = OwnRecords.filePath(QStringLiteral("rollback"));
    }
    // Loads the save at path as the editor does; the notice of the load.
    static QString Load(const QString& path) {
        LoadedSave = OpenSave{};
        LoadedSave.Data.SavePath = path;
        ReadSave(LoadedSave);
        return LoadedSave.Known.LoadNotice;
    }

    OwnBackupFolder Backups;
    QTemporaryDir OwnRecords;
};

} // namespace Fixture
