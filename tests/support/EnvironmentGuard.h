// Puts environment variables back as they were when the guard was made, set
// or not, however the test ends: for tests that point HOME, XDG_DATA_HOME or
// WINEPREFIX at a folder of their own.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            Saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                      : std::nullopt);
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard() {
        for (const auto& [name, value] : Saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> Saved_;
};
