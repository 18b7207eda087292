#include "DemoSave.h"

#include "bytes/ByteOrder.h"
#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveImage.h"
#include "format/SaveLayout.h"
#include "format/ShiftJis.h"
#include "scenario/ScenarioSnapshot.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <stdexcept>

using namespace SaveLayout;

namespace {

// Bytes beyond the layout: they show that the editor keeps what it does not
// know. They start with the mark that tells our demo save from another file.
constexpr std::size_t kTrailingSize = 171;
const QByteArray kSaveMark = QByteArrayLiteral("VORMEL DEMO SAVE");
const QByteArray kSnapshotMark = QByteArrayLiteral("VORMEL DEMO SNAPSHOT ");

// xorshift32: a filler whose stream is the same on every platform.
class Filler {
public:
    explicit Filler(std::uint32_t seed) : State(seed == 0 ? 1 : seed) {}
    char Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return static_cast<char>(State >> 24);
    }

private:
    std::uint32_t State;
};

QByteArray FilledBytes(std::size_t size, std::uint32_t seed) {
    Filler filler(seed);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char& b : bytes) {
        b = filler.Next();
    }
    return bytes;
}

void Overwrite(QByteArray& bytes, std::size_t offset, const QByteArray& from) {
    std::copy(from.begin(), from.end(), bytes.begin() + static_cast<qsizetype>(offset));
}

// The campaign.
constexpr std::uint8_t kScenario = 5;
constexpr std::uint8_t kTurns = 12;
constexpr std::array<std::int16_t, kItemCountCount> kItemCounts = {12, 30, 8, 15, 4};

// MS record 0 serves in platoon 0. Every demo snapshot carries that number
// at the byte that scenario change copies into MS record 0's PlatoonNo.
constexpr std::uint8_t kMs0Platoon = 0;

struct DemoFleet {
    std::uint8_t ShipType; // of the battleship of the same index
    std::int16_t ShipAp;
    std::int16_t ShipExp;
    std::int16_t X;
    std::int16_t Y;
    std::int16_t Status;
    std::uint8_t Places; // bit n set: platoon place n + 1 holds a platoon
    QStringView Name;
};

// Battleship k and fleet k are one ship: the fleet's platoons belong to it.
constexpr std::array<DemoFleet, 12> kFleets = {{
    {3, 10000, 1999, 12, 30, 17, 0b111, u"第一辺境艦隊"},
    {0, 8200, 1420, 14, 31, 257, 0b111, u"第二沿岸艦隊"},
    {7, 7650, 860, 25, 18, 4117, 0b111, u"第三遊撃艦隊"},
    {11, 9400, 1210, 33, 40, 17, 0b101, u"第十二特別輸送艦隊"},
    {1, 5300, 300, 8, 44, 257, 0b111, u"Harbor Watch"},
    {5, 6120, 45, 41, 12, 17, 0b111, u"独立第７戦隊"},
    {9, 4480, 0, 47, 27, 4117, 0b111, u"Task Force 赤"},
    {2, 9999, 1775, 20, 9, 1, 0b111, u"Eastern Patrol Grp"},
    {6, 3075, 640, 36, 22, 17, 0b111, u"北辺哨戒隊"},
    {10, 7000, 999, 5, 15, 257, 0b111, u"南天星系哨戒艦隊群"},
    {4, 150, 120, 28, 48, 4117, 0b011, u"Reserve Fleet 2"},
    {8, 8888, 1500, 44, 38, 17, 0b111, u"第５補給船団"},
}};

// Platoon names in record order; as many as the fleets have platoon places.
constexpr std::array<QStringView, 34> kPlatoonNames = {{
    u"ブルー小隊",       u"Alpha Team",
    u"第７機動小隊",     u"レッド小隊",
    u"Bravo Team",       u"コバルトブルー小隊",
    u"第１強襲小隊",     u"Charlie Team",
    u"グリーン小隊",     u"第２狙撃小隊",
    u"Lima小隊",         u"イエロー小隊",
    u"第３偵察小隊",     u"Mountain Rangers 1",
    u"ホワイト小隊",     u"第１０山岳戦闘小隊",
    u"Delta Squad",      u"ﾐﾄﾞﾘ小隊",
    u"第５支援小隊",     u"Team 青空",
    u"シルバー小隊",     u"第６防空小隊",
    u"Echo Team",        u"ゴールド小隊",
    u"第８遊撃小隊",     u"特務班①",
    u"バイオレット小隊", u"第９夜間襲撃小隊",
    u"Kilo Team",        u"Ｍ－３小隊",
    u"オレンジ小隊",     u"第４工兵小隊",
    u"Foxtrot Unit",     u"ブラック小隊",
}};

// Member places of the platoons, in turn: bit n set means place n + 1 holds
// an MS.
constexpr std::array<std::uint8_t, 5> kMemberPlaces = {0b111, 0b011, 0b111, 0b001, 0b101};

constexpr int kMsInUse = 80;
// Every 16th MS waits in reserve, in no platoon.
bool InReserve(int ms) {
    return ms % 16 == 15;
}

std::uint8_t MsUnitType(int ms) {
    if (ms == 20) {
        return 7; // read as the type of code 6
    }
    if (ms == 57) {
        return 81; // read as the type of code 80
    }
    return UnitTypeAt((ms * 31) % kUnitTypeCount).Code;
}

class SaveImage {
public:
    SaveImage() : Bytes(FilledBytes(kMinFileSize + kTrailingSize, 0x5A17E5u)) {}

    void Name(std::size_t offset, QStringView text) {
        if (ShiftJis::Encode(text.toString()).size() > static_cast<qsizetype>(kNameSize)) {
            throw std::logic_error("demo name longer than 18 bytes");
        }
        const auto bytes = EncodeName18(text.toString());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            WriteU8(Bytes, offset + i, bytes[i]);
        }
    }

    QByteArray Bytes;
};

void PutEmptyPlatoon(SaveImage& s, int p) {
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonPlatoonNo), kEmptySlot);
    WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonX), 0);
    WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonY), 0);
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonBoardedShip), kEmptySlot);
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonHomeShip), kEmptySlot);
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonMs1), kEmptySlot);
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonMs2), kEmptySlot);
    WriteU8(s.Bytes, PlatoonField(p, kPlatoonMs3), kEmptySlot);
    WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonStatus), 0);
    s.Name(PlatoonField(p, kPlatoonName), u"");
}

} // namespace

QByteArray DemoSnapshot(std::uint8_t code) {
    QByteArray snapshot = FilledBytes(kSnapshotSize, 0xC0DE0000u + code * 0x9E37u);
    const QByteArray tag = kSnapshotMark + 'C' + QByteArray::number(code).rightJustified(2, '0');
    Overwrite(snapshot, 0, tag + " REGION A");
    Overwrite(snapshot, kSnapshotRegionBStart + 1, tag + " REGION B");
    snapshot[static_cast<qsizetype>(kRegionASize - 2)] = static_cast<char>(kMs0Platoon);
    return snapshot;
}

std::vector<DemoSnapshotFile> DemoSnapshotFiles() {
    std::vector<DemoSnapshotFile> files;
    for (int p = 0; p < kScenarioCount; ++p) {
        const ScenarioEntry& e = ScenarioAt(p);
        const QString name = e.SnapshotFile.toString();
        if (std::none_of(files.begin(), files.end(),
                         [&](const DemoSnapshotFile& f) { return f.Name == name; })) {
            files.push_back({name, e.Code});
        }
    }
    return files;
}

QByteArray DemoSaveImage() {
    SaveImage s;
    Overwrite(s.Bytes, kMinFileSize, kSaveMark);

    // The two scenario regions as the game left them: the current scenario's
    // snapshot applied. The tables written below cover the bytes they share
    // with it.
    const SnapshotRegions regions = SnapshotToRegions(DemoSnapshot(kScenario)).value();
    Overwrite(s.Bytes, kRegionAOffset, regions.A);
    Overwrite(s.Bytes, kRegionBOffset, regions.B);

    WriteU8(s.Bytes, kScenarioCode, kScenario);
    WriteU8(s.Bytes, kTurnsElapsed, kTurns);
    WriteU8(s.Bytes, kYear, 79);
    WriteU8(s.Bytes, kMonth, 5);
    WriteU8(s.Bytes, kDay, 14);
    WriteS16Le(s.Bytes, kScore, 1250);
    for (int i = 0; i < kItemCountCount; ++i) {
        WriteS16Le(s.Bytes, ItemCountField(i), kItemCounts[static_cast<std::size_t>(i)]);
    }

    const int fleets = static_cast<int>(kFleets.size());
    for (int b = 0; b < kBattleshipCount; ++b) {
        const bool used = b < fleets;
        const DemoFleet* f = used ? &kFleets[static_cast<std::size_t>(b)] : nullptr;
        WriteU8(s.Bytes, BattleshipField(b, kBattleshipRegNo),
                used ? static_cast<std::uint8_t>(11 + 3 * b) : 0);
        WriteU8(s.Bytes, BattleshipField(b, kBattleshipShipType), used ? f->ShipType : kEmptySlot);
        WriteS16Le(s.Bytes, BattleshipField(b, kBattleshipAp), used ? f->ShipAp : 0);
        WriteS16Le(s.Bytes, BattleshipField(b, kBattleshipExp), used ? f->ShipExp : 0);
    }

    // MS records; their PlatoonNo is set when the platoons take them in.
    for (int m = 0; m < kMsCount; ++m) {
        const bool used = m < kMsInUse;
        WriteU8(s.Bytes, MsField(m, kMsPlatoonNo), kEmptySlot);
        WriteU8(s.Bytes, MsField(m, kMsRegNo), used ? static_cast<std::uint8_t>(101 + m) : 0);
        WriteU8(s.Bytes, MsField(m, kMsUnitType), used ? MsUnitType(m) : kEmptySlot);
        WriteS16Le(s.Bytes, MsField(m, kMsAp),
                   used ? static_cast<std::int16_t>(m == 9 ? 10000 : 400 + (m * 997) % 9600) : 0);
        WriteS16Le(s.Bytes, MsField(m, kMsExp),
                   used ? static_cast<std::int16_t>(m == 12 ? 1999 : (m * 263) % 1999) : 0);
    }

    // Platoons: the fleets' places in fleet order, each with the MS next in
    // line. Records behind them are empty, 60..69 included: fleet records 0..9,
    // written last, lie over those and leave their bytes +10 and +11 at 255,
    // so that the platoon view of them reads BoardedShip and HomeShip 255.
    for (int p = 0; p < kPlatoonCount; ++p) {
        PutEmptyPlatoon(s, p);
    }
    int platoon = 0;
    int nextMs = 0;
    std::array<std::array<std::uint8_t, 3>, kFleetCount> fleetPlaces;
    for (auto& places : fleetPlaces) {
        places.fill(kEmptySlot);
    }
    for (int k = 0; k < fleets; ++k) {
        const DemoFleet& f = kFleets[static_cast<std::size_t>(k)];
        for (int place = 0; place < 3; ++place) {
            if ((f.Places & (1 << place)) == 0) {
                continue;
            }
            const int p = platoon++;
            fleetPlaces[static_cast<std::size_t>(k)][static_cast<std::size_t>(place)] =
                static_cast<std::uint8_t>(p);
            const bool aboard = p % 3 != 1;
            WriteU8(s.Bytes, PlatoonField(p, kPlatoonPlatoonNo), static_cast<std::uint8_t>(p));
            WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonX),
                       static_cast<std::int16_t>(f.X + (aboard ? 0 : 1)));
            WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonY),
                       static_cast<std::int16_t>(f.Y - (aboard ? 0 : 1)));
            WriteU8(s.Bytes, PlatoonField(p, kPlatoonBoardedShip),
                    aboard ? static_cast<std::uint8_t>(k) : kEmptySlot);
            WriteU8(s.Bytes, PlatoonField(p, kPlatoonHomeShip), static_cast<std::uint8_t>(k));
            const std::uint8_t members =
                kMemberPlaces[static_cast<std::size_t>(p) % kMemberPlaces.size()];
            for (int n = 0; n < 3; ++n) {
                std::uint8_t ms = kEmptySlot;
                while (nextMs < kMsInUse && InReserve(nextMs)) {
                    ++nextMs;
                }
                if ((members & (1 << n)) != 0 && nextMs < kMsInUse) {
                    ms = static_cast<std::uint8_t>(nextMs++);
                    WriteU8(s.Bytes, MsField(ms, kMsPlatoonNo), static_cast<std::uint8_t>(p));
                }
                WriteU8(s.Bytes, PlatoonField(p, kPlatoonMs1 + static_cast<std::size_t>(n)), ms);
            }
            WriteS16Le(s.Bytes, PlatoonField(p, kPlatoonStatus),
                       static_cast<std::int16_t>(p % 4 == 3 ? 4117 : kPlatoonStatusNotActed));
            s.Name(PlatoonField(p, kPlatoonName), kPlatoonNames.at(static_cast<std::size_t>(p)));
        }
    }

    for (int k = 0; k < kFleetCount; ++k) {
        const bool used = k < fleets;
        const DemoFleet* f = used ? &kFleets[static_cast<std::size_t>(k)] : nullptr;
        const auto& places = fleetPlaces[static_cast<std::size_t>(k)];
        WriteS16Le(s.Bytes, FleetField(k, kFleetShipNo),
                   used ? static_cast<std::int16_t>(11 + 3 * k) : kNoFleet);
        WriteS16Le(s.Bytes, FleetField(k, kFleetX), used ? f->X : 0);
        WriteS16Le(s.Bytes, FleetField(k, kFleetY), used ? f->Y : 0);
        WriteU8(s.Bytes, FleetField(k, kFleetPlatoon1), places[0]);
        WriteU8(s.Bytes, FleetField(k, kFleetPlatoon2), places[1]);
        WriteU8(s.Bytes, FleetField(k, kFleetPlatoon3), places[2]);
        WriteS16Le(s.Bytes, FleetField(k, kFleetStatus), used ? f->Status : 0);
        s.Name(FleetField(k, kFleetName), used ? f->Name : u"");
    }
    return s.Bytes;
}

bool IsDemoSave(const QByteArray& contents) {
    return contents.mid(static_cast<qsizetype>(kMinFileSize), kSaveMark.size()) == kSaveMark;
}

bool IsDemoSnapshot(const QByteArray& contents) {
    return contents.startsWith(kSnapshotMark);
}
