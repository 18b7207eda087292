/*
 * Translates ship type codes to class names and back through one array whose index is the code.
 * Inserting or reordering names therefore changes what stored codes mean.
 */
#include "catalogues/ShipTypeCatalogue.h"

#include <array>

namespace {

// The ship classes, in code order: a name's place in the list is its code.
constexpr std::array<QStringView, kShipTypeCount> kShipTypeNames = {
    u"ラドニア級戦艦",     // 0
    u"グレヴァン級戦艦",   // 1
    u"オルテス級重巡洋艦", // 2
    u"セルディ級巡洋艦",   // 3
    u"カザリア級軽巡洋艦", // 4
    u"トレノス級駆逐艦",   // 5
    u"ヴィネル級駆逐艦",   // 6
    u"ハイデル級空母",     // 7
    u"マルカ級揚陸艦",     // 8
    u"ソルヴィ級輸送艦",   // 9
    u"ユグノ級補給艦",     // 10
    u"アムリス級工作艦",   // 11
};

} // namespace

std::optional<QStringView> ShipTypeByCode(std::uint8_t code) {
    // Must come before the indexing, which has no bounds check of its own: 11 is the last code
    // with a name.
    if (code >= kShipTypeNames.size()) {
        return std::nullopt;
    }
    return kShipTypeNames[code];
}

std::optional<std::uint8_t> ShipTypeByName(const QString& text) {
    for (std::size_t code = 0; code < kShipTypeNames.size(); ++code) {
        if (kShipTypeNames[code] == text) {
            // The cast loses nothing, as the index stays below 12.
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

QStringList ShipTypeNames() {
    QStringList names;
    for (const QStringView name : kShipTypeNames) {
        names.append(name.toString());
    }
    return names;
}
