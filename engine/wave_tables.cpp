// Tonewheel shapes, footage resampling and the drawbar mix with its octave folds per key zone.
#include "engine/wave_tables.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kLength = WaveTables::kTableLength;

// How an upper drawbar reaches a key zone. High footages would alias or leave the tonewheel
// range on the top keys, so they fall back by octaves (a fold of n sounds the harmonic 2^n
// lower at 2^-n of its level) and the 1 3/5' drops out entirely from key 101 up.
constexpr int kAbsent = -1;

// folds[zone][slot - 3] for the upper slots 3..8 (footage tables of harmonics 4, 6, 8, 10, 12, 16):
// the number of octaves folded, 0 for the component at full pitch, or kAbsent.
using FoldTable = int[WaveTables::kZones][6];

constexpr FoldTable kManualFolds = {
    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 1, 1},
    {0, 0, 0, 1, 1, 1},
    {0, 0, 1, 1, 1, 2},
    {0, 1, 1, 1, 2, 2},
    {0, 1, 1, kAbsent, 2, 2},
    {1, 1, 2, kAbsent, 2, 3},
};

// The pedal has only the 4' and 2 2/3' above its base part.
constexpr FoldTable kPedalFolds = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 1},
};

struct ManualLayout {
    int firstParameter;  // the 16' drawbar; the others follow in slot order
    int slots;           // 9 on the manuals, 5 on the pedal
    const FoldTable& folds;
};

// Weight of each drawbar slot in the mix: the 16' is lifted, the top two are kept back.
constexpr float kSlotWeight[WaveTables::kFootages] = {1.5f, 1.0f, 0.8f, 0.8f, 0.8f,
                                                      0.8f, 0.8f, 0.6f, 0.6f};

constexpr ManualLayout kManualLayout[WaveTables::kManuals] = {
    {kFirstDrawbar[0], kDrawbarCount[0], kManualFolds},
    {kFirstDrawbar[1], kDrawbarCount[1], kManualFolds},
    {kFirstDrawbar[2], kDrawbarCount[2], kPedalFolds},
};

// Level factor of a fold by n octaves; exact powers of two, so the product is exact.
constexpr float kFoldScale[4] = {1.0f, 0.5f, 0.25f, 0.125f};

// Lowest key of zones 1..7, by the key number as received.
constexpr int kZoneStart[WaveTables::kZones - 1] = {81, 86, 89, 93, 98, 101, 105};

float s(float n, float x) { return std::sin(n * x * kPi / 256.0f); }

float softClipped(float x, float g) {
    const float u = (s(2.0f, x) + 0.03f * s(8.0f, x) + 0.01f * s(12.0f, x)) * 0.5f;
    const float y = g * u;
    float w = 2.0f * y - y * y * y;
    if (w > 1.0f) w = 1.0f;
    if (w < -1.0f) w = -1.0f;
    return w * 0.5f / g;
}

}  // namespace

constexpr int WaveTables::kHarmonics[WaveTables::kFootages];

WaveTables::WaveTables() {
    std::memset(shapeTable, 0, sizeof(shapeTable));
    std::memset(footageTables, 0, sizeof(footageTables));
    std::memset(manualTables, 0, sizeof(manualTables));
}

int WaveTables::zoneOfKey(int key) {
    int zone = 0;
    while (zone < kZones - 1 && key >= kZoneStart[zone]) ++zone;
    return zone;
}

void WaveTables::buildShape(int type) {
    float running = 0.0f;
    for (int j = 0; j < kLength; ++j) {
        const float x = static_cast<float>(j);
        float v;
        switch (type) {
        case 1:
            // the fundamental with a trace of the 4th and 6th harmonic
            v = (s(2.0f, x) + 0.01f * s(8.0f, x) + 0.003f * s(12.0f, x)) * 0.5f;
            break;
        case 2:
            v = softClipped(x, 1.0f);
            break;
        case 3:
            // the same wave driven twice as hard into the cubic clip and scaled back
            v = softClipped(x, 2.0f);
            break;
        case 4:
            // built by accumulation, so it ends slightly below zero: part of the shape
            if (j >= 64 && j <= 192)
                running -= 0.0078125f;
            else
                running += 0.0078125f;
            v = running;
            break;
        case 5: {
            float a = std::sin(x * kPi / 256.0f);
            if (j > 128) a = 1.0f - std::sin((x - 128.0f) * kPi / 256.0f);
            v = a - 0.5f;
            break;
        }
        default:
            v = s(2.0f, x) * 0.5f;
            break;
        }
        shapeTable[j] = v;
    }
}

bool WaveTables::makeWaveShape(int type) {
    if (type == currentShape.load(std::memory_order_relaxed)) return false;
    currentShape.store(type, std::memory_order_relaxed);
    buildShape(type);
    // No interpolation and no band limiting: the tonewheel's harmonic is the base wave read
    // H times per cycle.
    for (int k = 0; k < kFootages; ++k)
        for (int d = 0; d < kLength; ++d) footageTables[k][d] = shapeTable[(kHarmonics[k] * d) % kLength];
    return true;
}

void WaveTables::mixManualTables(int manual, const ParameterValues& params) {
    const int index = manual == 2 || manual == 3 ? manual - 1 : 0;
    const ManualLayout& layout = kManualLayout[index];
    float level[kFootages] = {};
    for (int slot = 0; slot < layout.slots; ++slot)
        level[slot] = params[layout.firstParameter + slot] * kSlotWeight[slot];

    const float* f1 = footageTables[0];
    const float* f2 = footageTables[1];
    const float* f3 = footageTables[2];
    for (int zone = 0; zone < kZones; ++zone) {
        float* out = manualTables + index * kZones * kLength + zone * kLength;
        const int* folds = layout.folds[zone];
        for (int i = 0; i < kLength; ++i) {
            float sum = level[0] * f1[i] + level[1] * f2[i] + level[2] * f3[i];
            for (int slot = 3; slot < layout.slots; ++slot) {
                const int fold = folds[slot - 3];
                if (fold == kAbsent) continue;
                sum += level[slot] * kFoldScale[fold] * footageTables[slot][i >> fold];
            }
            out[i] = sum;
        }
    }
}

void WaveTables::updateClickLevels(const ParameterValues& p) {
    const float click = p[kClick];
    float sums[kNumManuals] = {0.0f, 0.0f, 0.0f};
    for (int m = 0; m < kNumManuals; ++m)
        for (int n = kFirstDrawbar[m]; n < kFirstDrawbar[m] + kDrawbarCount[m]; ++n) sums[m] += p[n];
    const float upper = sums[0], lower = sums[1], pedal = sums[2];
    clickLevels[0].store(upper * click / 9.0f, std::memory_order_relaxed);
    clickLevels[1].store(lower * click / 9.0f, std::memory_order_relaxed);
    // The pedal divides by 22, not by its five drawbars, so its click stays soft.
    clickLevels[2].store(pedal * click / 22.0f, std::memory_order_relaxed);
}
