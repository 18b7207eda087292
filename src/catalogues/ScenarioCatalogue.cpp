/*
 * Keeps the scenario list as a compile-time table and finds its rows by list position, code or
 * title. Position and code are turned into an index by arithmetic, so the order of the rows
 * matters; the title is searched for from the top. The lookups of a single scenario return
 * references or pointers into the table itself, which stay valid for the whole run.
 */
#include "catalogues/ScenarioCatalogue.h"

#include <array>

namespace {

constexpr std::optional<StartPosition> kNoStart = std::nullopt;

// The scenarios in list order. Codes 1..33 sit at positions 0..32 and codes
// 40..43 at 33..36. Code 19 plays on the map of code 18 and shares its
// snapshot file. Only the opening scenario and the four side stories place
// every fleet and platoon at a start position.
constexpr std::array<ScenarioEntry, kScenarioCount> kScenarios = {{
    {0, 1, u"辺境基地奇襲", u"C01.BaK", StartPosition{17, 36}},
    {1, 2, u"第一次補給線防衛", u"C02.BaK", kNoStart},
    {2, 3, u"峡谷地帯撤退戦", u"C03.BaK", kNoStart},
    {3, 4, u"港湾都市奪還", u"C04.BaK", kNoStart},
    {4, 5, u"西部砂漠横断", u"C05.BaK", kNoStart},
    {5, 6, u"旧鉱山基地制圧", u"C06.BaK", kNoStart},
    {6, 7, u"第二次補給線防衛", u"C07.BaK", kNoStart},
    {7, 8, u"河川渡河作戦", u"C08.BaK", kNoStart},
    {8, 9, u"高原要塞攻略", u"C09.BaK", kNoStart},
    {9, 10, u"輸送船団護衛", u"C10.BaK", kNoStart},
    {10, 11, u"山岳基地脱出", u"C11.BaK", kNoStart},
    {11, 12, u"東部戦線反攻", u"C12.BaK", kNoStart},
    {12, 13, u"湖沼地帯掃討", u"C13.BaK", kNoStart},
    {13, 14, u"軌道港占拠作戦", u"C14.BaK", kNoStart},
    {14, 15, u"臨海工業地帯", u"C15.BaK", kNoStart},
    {15, 16, u"雪原決戦", u"C16.BaK", kNoStart},
    {16, 17, u"灰色の荒野", u"C17.BaK", kNoStart},
    {17, 18, u"第一次要塞線攻防", u"C18.BaK", kNoStart},
    {18, 19, u"第二次要塞線攻防", u"C18.BaK", kNoStart},
    {19, 20, u"中立都市潜入", u"C20.BaK", kNoStart},
    {20, 21, u"南洋諸島上陸戦", u"C21.BaK", kNoStart},
    {21, 22, u"夜間強行偵察", u"C22.BaK", kNoStart},
    {22, 23, u"大河流域封鎖", u"C23.BaK", kNoStart},
    {23, 24, u"首都外縁防衛", u"C24.BaK", kNoStart},
    {24, 25, u"第三補給基地撤収", u"C25.BaK", kNoStart},
    {25, 26, u"赤土平原会戦", u"C26.BaK", kNoStart},
    {26, 27, u"廃棄都市の攻防", u"C27.BaK", kNoStart},
    {27, 28, u"氷海沿岸制圧", u"C28.BaK", kNoStart},
    {28, 29, u"電波塔奪取作戦", u"C29.BaK", kNoStart},
    {29, 30, u"敵司令部強襲", u"C30.BaK", kNoStart},
    {30, 31, u"黎明の総攻撃", u"C31.BaK", kNoStart},
    {31, 32, u"天頂基地攻略", u"C32.BaK", kNoStart},
    {32, 33, u"停戦前夜", u"C33.BaK", kNoStart},
    {33, 40, u"外伝・辺境警備隊", u"C40.BaK", StartPosition{16, 42}},
    {34, 41, u"外伝・脱走兵追撃", u"C41.BaK", StartPosition{7, 17}},
    {35, 42, u"外伝・密林の古城", u"C42.BaK", StartPosition{10, 47}},
    {36, 43, u"外伝・砂嵐の谷", u"C43.BaK", StartPosition{50, 51}},
}};

constexpr bool PositionsMatchTheirPlace() {
    for (int i = 0; i < kScenarioCount; ++i) {
        if (kScenarios[static_cast<std::size_t>(i)].Position != i) {
            return false;
        }
    }
    return true;
}
// A row moved or inserted without renumbering stops the build. So does a missing row: the array
// would be filled up with a zeroed entry whose Position 0 is not its index. Codes are not checked
// here, so the runs that ScenarioByCode relies on must be kept by hand.
static_assert(PositionsMatchTheirPlace());

constexpr int kFirstSideStoryCode = 40;
// Also the highest code of the first run, since codes 1..33 fill the 33 positions before this one.
constexpr int kFirstSideStoryPosition = 33;

} // namespace

const ScenarioEntry& ScenarioAt(int position) {
    // at() throws std::out_of_range outside 0..36; a negative position becomes a huge index and
    // throws too.
    return kScenarios.at(static_cast<std::size_t>(position));
}

const ScenarioEntry* ScenarioByCode(std::uint8_t code) {
    if (code >= 1 && code <= kFirstSideStoryPosition) {
        return &kScenarios[code - 1];
    }
    // Computed as int, so it can go negative: code 34 gives -6 and is refused. Code 43 gives 3,
    // hence index 36; code 44 gives 4, which is not below 37 - 33, and falls through to null.
    const int sideStory = code - kFirstSideStoryCode;
    if (sideStory >= 0 && sideStory < kScenarioCount - kFirstSideStoryPosition) {
        return &kScenarios[static_cast<std::size_t>(kFirstSideStoryPosition + sideStory)];
    }
    return nullptr;
}

const ScenarioEntry* ScenarioByTitle(const QString& text) {
    for (const ScenarioEntry& entry : kScenarios) {
        if (entry.Title == text) {
            return &entry;
        }
    }
    return nullptr;
}

QStringList ScenarioTitles() {
    QStringList titles;
    for (const ScenarioEntry& entry : kScenarios) {
        titles.append(entry.Title.toString());
    }
    return titles;
}
