// The scenarios of the game: code, title, snapshot file and start position.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

struct StartPosition {
    std::int16_t X;
    std::int16_t Y;
};

struct ScenarioEntry {
    int Position;                       // place in the scenario list, 0..36
    std::uint8_t Code;                  // as stored in ScenarioCode
    QStringView Title;                  // the title the user sees
    QStringView SnapshotFile;           // bare file name, e.g. "C01.BaK"
    std::optional<StartPosition> Start; // only codes 1, 40, 41, 42 and 43
};

inline constexpr int kScenarioCount = 37;

// The entry at list position 0..36.
const ScenarioEntry& ScenarioAt(int position);
// The entry with that code, or nullptr (codes 0, 34..39 and 44..255).
const ScenarioEntry* ScenarioByCode(std::uint8_t code);
// The entry whose title equals the text exactly, or nullptr.
const ScenarioEntry* ScenarioByTitle(const QString& text);
// The 37 titles in list order.
QStringList ScenarioTitles();
