// Loose name matching for the renderer's --program and --param.
#include "tools/render/name_match.h"

#include <cctype>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string trimBlanks(const std::string& name) {
    // The name is kept as the half-open range from first to last. For a name of blanks alone the
    // two meet and the result is empty.
    std::size_t first = 0, last = name.size();
    while (first < last && isBlank(name[first])) ++first;
    while (last > first && isBlank(name[last - 1])) --last;
    return name.substr(first, last - first);
}

std::string nameKey(const std::string& name) {
    std::string key;
    for (char c : trimBlanks(name)) {
        if (isBlank(c)) {
            // A run of blanks or tabs adds one space, so "Volume \t Master" becomes "volume
            // master".
            if (key.back() != ' ') key += ' ';  // a trimmed name never starts with a blank
        } else {
            // tolower() is undefined for negative values, which a plain char can hold for bytes
            // beyond ASCII.
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

int findName(const std::vector<std::string>& names, const std::string& wanted) {
    // Exact spelling is tried over the whole list first, so an entry can still be reached when
    // another one has the same key.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return static_cast<int>(i);
    const std::string key = nameKey(wanted);
    int found = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (nameKey(names[i]) != key) continue;
        // The search runs on after a first match, because only a full pass shows that it is
        // unique.
        if (found >= 0)
            throw AmbiguousName("'" + wanted + "' fits both \"" + trimBlanks(names[static_cast<std::size_t>(found)]) +
                                "\" (" + std::to_string(found) + ") and \"" + trimBlanks(names[i]) + "\" (" +
                                std::to_string(i) + ")");
        found = static_cast<int>(i);
    }
    return found;
}
