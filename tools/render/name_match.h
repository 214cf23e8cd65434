// Finds a parameter or a program by the name a user types, whatever its case and blanks.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Two names typed loosely that fit more than one entry; the text names both entries.
class AmbiguousName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What two names are compared by: blanks at either end dropped, inner runs of blanks made one
// blank, letters in lower case. The organ pads short names with blanks ("Mono    ", "spare  1"),
// which nobody types.
std::string nameKey(const std::string& name);

// The index of the entry that `wanted` names, or -1. An entry typed exactly as listed wins;
// otherwise the loose match must be unique, else AmbiguousName.
int findName(const std::vector<std::string>& names, const std::string& wanted);

// The name without the blanks at its ends, as a listing shows it.
std::string trimBlanks(const std::string& name);
