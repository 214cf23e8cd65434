// Tonewheel shapes, footage resampling and the drawbar mix with its octave folds per key zone.
#include "dsp/organ_math.h"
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

float s(float n, float x) { return sinOf(n * x * kPi / 256.0f); }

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
    std::memset(foldedTables, 0, sizeof(foldedTables));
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
            float a = sinOf(x * kPi / 256.0f);
            if (j > 128) a = 1.0f - sinOf((x - 128.0f) * kPi / 256.0f);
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
    // A fold by n octaves reads each sample of its footage table 2^n times; read so once here,
    // the mix takes every drawbar in one straight pass.
    for (int k = 3; k < kFootages; ++k)
        for (int fold = 1; fold <= kMaxFold; ++fold)
            for (int d = 0; d < kLength; ++d) foldedTables[k - 3][fold - 1][d] = footageTables[k][d >> fold];
    return true;
}

namespace {

// One pass of a drawbar over a table: sum[i] + weight * table[i], in the order of the sum that
// defines the mix, so that the pass takes four or eight samples at once with the same bits.
void addWeighted(float* __restrict out, const float* __restrict sum, const float* __restrict table,
                 float weight) {
    for (int i = 0; i < kLength; ++i) out[i] = sum[i] + weight * table[i];
}

}  // namespace

void WaveTables::mixManualTables(int manual, const ParameterValues& params) {
    const int index = manual == 2 || manual == 3 ? manual - 1 : 0;
    const ManualLayout& layout = kManualLayout[index];
    float level[kFootages] = {};
    for (int slot = 0; slot < layout.slots; ++slot)
        level[slot] = params[layout.firstParameter + slot] * kSlotWeight[slot];

    // A zone's table is the sum over the drawbars in slot order, each at its zone's fold. The
    // three lowest never fold, so their part is the same in every zone, and neighbouring zones
    // fold the first upper drawbars alike: the sum after each drawbar is kept by depth, and a
    // zone takes over the sums of the zone before it as far as their folds agree.
    float* const base = partialSums[0];
    const float* f1 = footageTables[0];
    const float* f2 = footageTables[1];
    const float* f3 = footageTables[2];
    for (int i = 0; i < kLength; ++i) base[i] = level[0] * f1[i] + level[1] * f2[i] + level[2] * f3[i];
    const int upper = layout.slots - 3;
    const float* sumAt[kFootages - 2] = {base};
    const int* previous = nullptr;
    for (int zone = 0; zone < kZones; ++zone) {
        const int* folds = layout.folds[zone];
        int depth = 0;
        while (previous && depth < upper && folds[depth] == previous[depth]) ++depth;
        for (; depth < upper; ++depth) {
            const int fold = folds[depth];
            if (fold == kAbsent) {
                sumAt[depth + 1] = sumAt[depth];
                continue;
            }
            const int slot = depth + 3;
            const float* table = fold == 0 ? footageTables[slot] : foldedTables[depth][fold - 1];
            addWeighted(partialSums[depth + 1], sumAt[depth], table, level[slot] * kFoldScale[fold]);
            sumAt[depth + 1] = partialSums[depth + 1];
        }
        previous = folds;
        // Copied whole, so that a voice reading the table meanwhile hears the old mix or the
        // new one, never a part of the sum.
        std::memcpy(manualTables + index * kZones * kLength + zone * kLength, sumAt[upper], kLength * sizeof(float));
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
