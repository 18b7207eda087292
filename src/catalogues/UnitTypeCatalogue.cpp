#include "catalogues/UnitTypeCatalogue.h"

#include <array>

namespace {

// The unit types in list order. The model code before the name tells the
// maker: ＴＫ, ＧＤ and ＨＲ series, and the one ＸＶ prototype at the end.
constexpr std::array<QStringView, kUnitTypeCount> kUnitTypeNames = {
    u"ＴＫ－０１ラゼル",   // 0
    u"ＴＫ－０１Ａラゼル", // 1
    u"ＴＫ－０１Ｃラゼル", // 2
    u"ＴＫ－０２ミルダ",   // 3
    u"ＴＫ－０２Ｒミルダ", // 4
    u"ＴＫ－０３ケブロ",   // 5
    u"ＴＫ－０３Ｈケブロ", // 6
    u"ＴＫ－０４ソルネ",   // 7
    u"ＴＫ－０４Ｍソルネ", // 8
    u"ＴＫ－０５ディエム", // 9
    u"ＴＫ－０６ハルゼン", // 10
    u"ＴＫ－０７エストル", // 11
    u"ＴＫ－０８グラニス", // 12
    u"ＴＫ－０９ペルディ", // 13
    u"ＴＫ－１０ウォルカ", // 14
    u"ＴＫ－１１レグナ",   // 15
    u"ＴＫ－１１Ｔレグナ", // 16
    u"ＴＫ－１２ティレン", // 17
    u"ＴＫ－１３カルヴァ", // 18
    u"ＴＫ－１４オルドム", // 19
    u"ＴＫ－１５シェラン", // 20
    u"ＴＫ－１６モルデ",   // 21
    u"ＴＫ－１６Ｘモルデ", // 22
    u"ＴＫ－２０リュノ",   // 23
    u"ＴＫ－２１ノクス",   // 24
    u"ＧＤ－０１アズロ",   // 25
    u"ＧＤ－０１Ｆアズロ", // 26
    u"ＧＤ－０２ギムレ",   // 27
    u"ＧＤ－０２Ｇギムレ", // 28
    u"ＧＤ－０３パラム",   // 29
    u"ＧＤ－０４ファルカ", // 30
    u"ＧＤ－０５テスロ",   // 31
    u"ＧＤ－０５Ｌテスロ", // 32
    u"ＧＤ－０６ユーベル", // 33
    u"ＧＤ－０７コルナ",   // 34
    u"ＧＤ－０７Ｂコルナ", // 35
    u"ＧＤ－０８ラーヴィ", // 36
    u"ＧＤ－０９イグナ",   // 37
    u"ＧＤ－０９Ｓイグナ", // 38
    u"ＧＤ－１０ホルム",   // 39
    u"ＧＤ－１１クヴェル", // 40
    u"ＧＤ－１２ニーベ",   // 41
    u"ＧＤ－１３メルク",   // 42
    u"ＧＤ－１３Ｅメルク", // 43
    u"ＧＤ－１４グレイム", // 44
    u"ＧＤ－１５ブロム",   // 45
    u"ＧＤ－１６カストン", // 46
    u"ＧＤ－１７スピナ",   // 47
    u"ＧＤ－１８ヴェント", // 48
    u"ＨＲ－０１ハイガ",   // 49
    u"ＨＲ－０１Ａハイガ", // 50
    u"ＨＲ－０２ザルナ",   // 51
    u"ＨＲ－０３トルネ",   // 52
    u"ＨＲ－０３Ｄトルネ", // 53
    u"ＨＲ－０４マグダ",   // 54
    u"ＨＲ－０５ピレオ",   // 55
    u"ＨＲ－０６ディゴン", // 56
    u"ＨＲ－０７クレド",   // 57
    u"ＨＲ－０８ベネル",   // 58
    u"ＨＲ－０８Ｗベネル", // 59
    u"ＨＲ－０９ヒュード", // 60
    u"ＨＲ－１０エルバ",   // 61
    u"ＨＲ－１１ミラード", // 62
    u"ＨＲ－１２ネロス",   // 63
    u"ＨＲ－１２Ｃネロス", // 64
    u"ＨＲ－１３フェルム", // 65
    u"ＨＲ－１４オズム",   // 66
    u"ＨＲ－１５イシュタ", // 67
    u"ＨＲ－１６キルネ",   // 68
    u"ＨＲ－１７ソドラ",   // 69
    u"ＨＲ－１８ヴァルネ", // 70
    u"ＨＲ－２０トラッド", // 71
    u"ＨＲ－２１オルセ",   // 72
    u"ＨＲ－２２ケイザ",   // 73
    u"ＸＶ－００アウラム", // 74
};

// Stored codes in runs: a code from First to Last belongs to the entry at
// position code - Offset. An alias run holds a second code of an entry that
// is read but never written back; the entry keeps the lower code of its run.
struct CodeRun {
    int First;
    int Last;
    int Offset;
    bool Alias;
};

constexpr std::array<CodeRun, 11> kCodeRuns = {{
    {0, 6, 0, false},
    {7, 7, 1, true}, // read as 6
    {8, 10, 1, false},
    {11, 11, 2, true}, // read as 10
    {12, 13, 2, false},
    {14, 14, 3, true}, // read as 13
    {15, 51, 3, false},
    {63, 80, 14, false},
    {81, 81, 15, true}, // read as 80
    {82, 88, 15, false},
    {90, 90, 16, false},
}};

constexpr std::array<UnitTypeEntry, kUnitTypeCount> BuildEntries() {
    std::array<UnitTypeEntry, kUnitTypeCount> entries{};
    for (int p = 0; p < kUnitTypeCount; ++p) {
        entries[static_cast<std::size_t>(p)].Position = p;
        entries[static_cast<std::size_t>(p)].Name = kUnitTypeNames[static_cast<std::size_t>(p)];
    }
    for (const CodeRun& run : kCodeRuns) {
        for (int code = run.First; code <= run.Last; ++code) {
            UnitTypeEntry& entry = entries[static_cast<std::size_t>(code - run.Offset)];
            if (run.Alias) {
                entry.AliasCode = static_cast<std::uint8_t>(code);
            } else {
                entry.Code = static_cast<std::uint8_t>(code);
            }
        }
    }
    return entries;
}

constexpr std::array<UnitTypeEntry, kUnitTypeCount> kUnitTypes = BuildEntries();

// Every position gets exactly one code from the runs, ascending, ending at 90.
constexpr bool CodesRiseThroughTheList() {
    for (std::size_t p = 1; p < kUnitTypes.size(); ++p) {
        if (kUnitTypes[p].Code <= kUnitTypes[p - 1].Code) {
            return false;
        }
    }
    return kUnitTypes[0].Code == 0 && kUnitTypes[kUnitTypeCount - 1].Code == 90;
}
static_assert(CodesRiseThroughTheList());

} // namespace

const UnitTypeEntry* UnitTypeByCode(std::uint8_t code) {
    for (const CodeRun& run : kCodeRuns) {
        if (code >= run.First && code <= run.Last) {
            return &kUnitTypes[static_cast<std::size_t>(code - run.Offset)];
        }
    }
    return nullptr;
}

const UnitTypeEntry* UnitTypeByName(const QString& text) {
    for (const UnitTypeEntry& entry : kUnitTypes) {
        if (entry.Name == text) {
            return &entry;
        }
    }
    return nullptr;
}

const UnitTypeEntry& UnitTypeAt(int position) {
    return kUnitTypes.at(static_cast<std::size_t>(position));
}
