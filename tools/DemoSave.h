// A demo campaign for trying the editor out: a save file and the scenario
// snapshot files, all made up by this program. The same bytes come out on
// every run.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The demo save: every field of the save layout filled with a plausible
// campaign, the unused bytes with a filler pattern, and 171 bytes beyond the
// layout that the editor has to keep.
QByteArray DemoSaveImage();

// The demo snapshot file of a scenario code: 9215 bytes, different for every
// code.
QByteArray DemoSnapshot(std::uint8_t code);

struct DemoSnapshotFile {
    QString Name;      // "C01.BaK" ...
    std::uint8_t Code; // the first scenario code that names the file
};

// The distinct snapshot files of the scenario catalogue, in list order.
std::vector<DemoSnapshotFile> DemoSnapshotFiles();

// Whether file contents were written by this program (it overwrites only
// those).
bool IsDemoSave(const QByteArray& contents);
bool IsDemoSnapshot(const QByteArray& contents);
