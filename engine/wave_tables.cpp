// Placeholder tables until the tonewheel generator lands: silence everywhere.
#include "engine/wave_tables.h"

#include <cstring>

WaveTables::WaveTables() {
    std::memset(shapeTable, 0, sizeof(shapeTable));
    std::memset(footageTables, 0, sizeof(footageTables));
    std::memset(manualTables, 0, sizeof(manualTables));
}

bool WaveTables::makeWaveShape(int type) {
    if (type == currentShape) return false;
    currentShape = type;
    return true;
}

void WaveTables::mixManualTables(int, const ParameterValues&) {}

void WaveTables::updateClickLevels(const ParameterValues&) {}

int WaveTables::zoneOfKey(int key) {
    if (key <= 80) return 0;
    if (key <= 85) return 1;
    if (key <= 88) return 2;
    if (key <= 92) return 3;
    if (key <= 97) return 4;
    if (key <= 100) return 5;
    if (key <= 104) return 6;
    return 7;
}
