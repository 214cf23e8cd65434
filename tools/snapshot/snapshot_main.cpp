// twx9-snapshot PANEL.png: draws the organ's editor panel to a PNG file.
#include <cstdio>
#include <string>

#include "tools/snapshot/editor_snapshot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: twx9-snapshot PANEL.png\n");
        return 2;
    }
    std::string error;
    if (!writeEditorSnapshot(argv[1], error)) {
        std::fprintf(stderr, "twx9-snapshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
