// numberSetting and textSetting: the one way settings are read from the environment.
#include "settings.h"

#include <cstdlib>

std::uint64_t numberSetting(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 0) : fallback;
}

std::string textSetting(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}
