/*
 * Turns status numbers into display words; an unknown fleet status gets no word, while a platoon
 * gets one for any value.
 */
#include "catalogues/StatusWords.h"

namespace {

constexpr QStringView kNotActedWord = u"未行動";
constexpr QStringView kInBaseWord = u"基地内";
constexpr QStringView kDoneWord = u"行動終了";

} // namespace

std::optional<QStringView> FleetStatusWord(std::int16_t status) {
    switch (status) {
    case kFleetStatusNotActed:
        return kNotActedWord;
    case kFleetStatusInBase:
        return kInBaseWord;
    case kFleetStatusDone:
        return kDoneWord;
    default:
        return std::nullopt;
    }
}

QStringView PlatoonStatusWord(std::uint8_t turnsElapsed, std::int16_t status) {
    // Before the first turn has passed the platoon's Status means nothing.
    if (turnsElapsed == 0) {
        // Tested before status, so a platoon with 0 turns and status 16 shows the dashes, not 未行動.
        return kNoTurnDashes;
    }
    return status == kPlatoonStatusNotActed ? kNotActedWord : kDoneWord;
}
