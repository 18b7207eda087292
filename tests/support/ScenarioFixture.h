// The scenarios of the catalogue as the scenario tests name them.
#pragma once

#include "ScenarioCatalogue.h"

#include <cstdint>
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

} // namespace Fixture
