// Settings of the tests and benchmarks, read from the environment.
#pragma once

#include <cstdint>
#include <string>

// The whole number in the environment variable `name` (decimal, or 0x
// hexadecimal), or `fallback` when it is unset or empty.
std::uint64_t numberSetting(const char* name, std::uint64_t fallback);

// The text of the environment variable `name`, or `fallback` when it is unset or empty.
std::string textSetting(const char* name, const std::string& fallback);
