// Every test program keeps the backups and rollback records of its saves,
// and the list of the saves it loaded, in a temporary folder of its own,
// never in the user's data folder.
#include "files/Backup.h"
#include "files/RollbackRecord.h"
#include "files/TestSeams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class BackupFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Folder = std::make_unique<QTemporaryDir>();
        Seams().BackupFolder = Folder->path();
        Seams().RecordFolder = Folder->filePath(QStringLiteral("rollback"));
        Seams().RecentSavesFile = Folder->filePath(QStringLiteral("recent-saves"));
    }
    void TearDown() override {
        Seams().BackupFolder.clear();
        Seams().RecordFolder.clear();
        Seams().RecentSavesFile.clear();
        Folder.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> Folder;
};

// Registered before main() runs; set up when the tests start.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new BackupFolderEnvironment);

} // namespace
