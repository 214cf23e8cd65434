// The tonewheel base wave, the nine footage tables and the 24 key-zone tables mixed from them.
#pragma once

#include <atomic>

#include "params/parameter_values.h"

class WaveTables {
public:
    static constexpr int kTableLength = 256;
    static constexpr int kZones = 8;
    static constexpr int kManuals = 3;
    static constexpr int kFootages = 9;
    // Harmonic numbers of the footage tables above the 16' fundamental (1 = 16', 2 = 8', ...).
    static constexpr int kHarmonics[kFootages] = {1, 2, 3, 4, 6, 8, 10, 12, 16};

    WaveTables();

    // Forgets which shape is computed, so that the next request always builds.
    void forgetShape() { currentShape.store(-1, std::memory_order_relaxed); }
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
    float clickLevel(int manualIndex) const {
        return clickLevels[manualIndex].load(std::memory_order_relaxed);
    }
    int shape() const { return currentShape.load(std::memory_order_relaxed); }
    const float* shapeSamples() const { return shapeTable; }
    const float* footageSamples(int k) const { return footageTables[k]; }
    // The whole block of 3 x 8 x 256 mixed samples and the guard float after it.
    const float* block() const { return manualTables; }
    static constexpr int kBlockLength = kManuals * kZones * kTableLength + 1;

private:
    void buildShape(int type);

    // The samples are rewritten by whichever thread applies a parameter while voices read them;
    // a voice may hear old and new samples mixed for one block, which is accepted. The arrays
    // are never reallocated, so a voice's table pointer stays valid for the plug-in's life.
    float shapeTable[kTableLength];
    float footageTables[kFootages][kTableLength];
    // The footage tables of the six upper drawbars folded down by one to three octaves.
    static constexpr int kMaxFold = 3;
    float foldedTables[kFootages - 3][kMaxFold][kTableLength];
    // The mix's running sums by drawbar, the three lowest together at depth 0; a zone's table
    // is summed here before it replaces the one the voices read.
    float partialSums[kFootages - 2][kTableLength];
    // 3 manuals x 8 zones x 256 samples and a guard float that stays 0: a voice reading sample
    // 255 interpolates towards the first sample of the next table, or the guard after the last.
    float manualTables[kBlockLength];
    std::atomic<int> currentShape{-1};
    std::atomic<float> clickLevels[kManuals] = {{0.0f}, {0.0f}, {0.0f}};
};
