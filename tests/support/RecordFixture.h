// A fixture for tests of the rollback records: each test starts from a
// fresh editor state, with the records and the backups in folders of its
// own (the program's other tests may leave a record in theirs, as a save
// that could not put its bytes back keeps one, and the order of the tests
// is the linker's), and leaves every seam as it found it.
#pragma once

#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "save/LoadedSave.h"
#include "save/TestSeams.h"
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Fixture {

class RecordFolderTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound;

    void SetUp() override {
        LoadedSave = SaveData{};
        LoadedFile = KnownFile{};
        Seams().RecordFolder = OwnRecords.filePath(QStringLiteral("rollback"));
    }
    // Loads the save at path as the editor does; the notice of the load.
    static QString Load(const QString& path) {
        LoadedSave = SaveData{};
        LoadedFile = KnownFile{};
        LoadedSave.SavePath = path;
        ReadSave();
        return LoadedFile.LoadNotice;
    }

    OwnBackupFolder Backups;
    QTemporaryDir OwnRecords;
};

} // namespace Fixture
