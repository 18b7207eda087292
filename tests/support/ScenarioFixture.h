// The scenarios of the catalogue as the scenario tests name them.
#pragma once

#include "SaveFixture.h"
#include "catalogues/ScenarioCatalogue.h"

#include <QDir>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>

namespace Fixture {

// The catalogue's entry of a scenario code that has one.
inline const ScenarioEntry& Entry(std::uint8_t code) {
    const ScenarioEntry* entry = ScenarioByCode(code);
    if (entry == nullptr) {
        throw std::logic_error("no scenario of that code");
    }
    return *entry;
}

// Writes the snapshot file that the entry of code names into folder, with
// SnapshotImage(code) as its bytes. Its path.
inline QString PutSnapshot(const QDir& folder, std::uint8_t code) {
    const QString path = folder.filePath(Entry(code).SnapshotFile.toString());
    EXPECT_TRUE(WriteFile(path, SnapshotImage(code))) << path.toStdString();
    return path;
}

// Edits that are not saved yet when the scenario changes.
inline void MakeUnsavedEdits(SaveData& data) {
    data.ItemCounts[2] = 77;
    data.Ms.Ap[0] = 1234;
    RenameFleet(data, 4, QStringLiteral("新艦隊"));
}

} // namespace Fixture
