// The tonewheel base wave, the nine footage tables and the 24 key-zone tables mixed from them.
#pragma once

#include "effects/parameter_values.h"

class WaveTables {
public:
    static constexpr int kTableLength = 256;
    static constexpr int kZones = 8;
    static constexpr int kManuals = 3;

    WaveTables();

    // Forgets which shape is computed, so that the next request always builds.
    void forgetShape() { currentShape = -1; }
    // Builds the base wave and footage tables of `type`; false when that type is already built.
    bool makeWaveShape(int type);
    // manual 1 upper, 2 lower, 3 pedal; any other value counts as 1.
    void mixManualTables(int manual, const ParameterValues& params);
    void updateClickLevels(const ParameterValues& params);

    static int zoneOfKey(int key);
    // The table of manual index 0..2 and zone 0..7, inside the one block the voices read.
    const float* table(int manualIndex, int zone) const {
        return manualTables + manualIndex * kZones * kTableLength + zone * kTableLength;
    }
    float clickLevel(int manualIndex) const { return clickLevels[manualIndex]; }
    int shape() const { return currentShape; }
    const float* shapeSamples() const { return shapeTable; }
    const float* footageSamples(int k) const { return footageTables[k]; }

private:
    float shapeTable[kTableLength];
    float footageTables[9][kTableLength];
    // 3 manuals x 8 zones x 256 samples and a guard float that stays 0: a voice reading sample
    // 255 interpolates towards the first sample of the next table, or the guard after the last.
    float manualTables[kManuals * kZones * kTableLength + 1];
    int currentShape = -1;
    float clickLevels[kManuals] = {0.0f, 0.0f, 0.0f};
};
