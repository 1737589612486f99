#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A table row's words as a test name gtest takes: each word capitalized, everything but letters and
// digits dropped ("ignored .env, with work to push" -> "IgnoredEnvWithWorkToPush"; "gh's" -> "Ghs").
inline std::string rowName(std::string_view words)
{
    std::string name;
    bool wordStarts = true;
    for (const char c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            name += wordStarts ? char(std::toupper(byte)) : c;
            wordStarts = false;
        } else if (c != '\'') {
            wordStarts = true;
        }
    }
    return name;
}
