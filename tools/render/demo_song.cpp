// The demo song: sixteen bars of a slow soul-jazz tune in C, written for this organ's three manuals.
//
// Bars 1-8 play on "muddy moods SPLIT": the left hand walks the bass on channel 1 below the split
// (key 58), the right hand plays the tune above it, the lower manual comps on channel 2, and the
// upper 4' and 2' drawbars are pulled out while the lower 4' goes in. Bar 9 changes to "Volle Kante"
// and kicks the rotary speaker to fast; the bass moves to the pedal on channel 3. Bar 13 lets the
// speaker slow down again, and the last chord is held with the sustain pedal while the upper
// manual's top drawbars are pushed in.
#include "tools/render/demo_song.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace {

constexpr double kBeatsPerMinute = 100.0;
constexpr int kBeatsPerBar = 4;

constexpr int kUpper = 1, kLower = 2, kPedal = 3;  // MIDI channels

// One line of the score: a note (or a chord) at a bar and beat, both counted from 1.
struct ScoreNote {
    int bar;
    double beat;
    double beats;
    int channel;
    std::initializer_list<int> keys;
};

// The tune, the bass and the chords, bar by bar. Chord symbols are those of the lower manual.
const ScoreNote kScore[] = {
    // Bar 1, Dm9: the bass in two below the split, pads on the lower manual.
    {1, 1, 1.9, kUpper, {38}}, {1, 3, 1.9, kUpper, {45}},
    {1, 1, 3.9, kLower, {53, 57, 60, 64}},
    {1, 2, 0.5, kUpper, {69}}, {1, 2.5, 0.5, kUpper, {72}}, {1, 3, 1.5, kUpper, {74}}, {1, 4.5, 0.5, kUpper, {72}},
    // Bar 2, G13
    {2, 1, 1.9, kUpper, {43}}, {2, 3, 1.9, kUpper, {47}},
    {2, 1, 3.9, kLower, {53, 57, 59, 64}},
    {2, 1, 1, kUpper, {71}}, {2, 2, 0.5, kUpper, {69}}, {2, 2.5, 0.5, kUpper, {67}}, {2, 3, 2, kUpper, {64}},
    // Bar 3, Cmaj9
    {3, 1, 1.9, kUpper, {36}}, {3, 3, 1.9, kUpper, {43}},
    {3, 1, 3.9, kLower, {52, 55, 59, 62}},
    {3, 1, 0.5, kUpper, {67}}, {3, 1.5, 0.5, kUpper, {71}}, {3, 2, 0.5, kUpper, {74}}, {3, 2.5, 2.5, kUpper, {76}},
    // Bar 4, A7(b9)
    {4, 1, 1.9, kUpper, {45}}, {4, 3, 1.9, kUpper, {40}},
    {4, 1, 3.9, kLower, {52, 55, 58, 61}},
    {4, 1, 1, kUpper, {73}}, {4, 2, 1, kUpper, {70}}, {4, 3, 0.5, kUpper, {69}}, {4, 3.5, 0.5, kUpper, {67}},
    {4, 4, 1, kUpper, {64}},
    // Bar 5, Dm9: now a walking bass and a comping lower manual.
    {5, 1, 0.9, kUpper, {38}}, {5, 2, 0.9, kUpper, {40}}, {5, 3, 0.9, kUpper, {41}}, {5, 4, 0.9, kUpper, {42}},
    {5, 1, 1, kLower, {53, 57, 60, 64}}, {5, 2.5, 2.25, kLower, {53, 57, 60, 64}},
    {5, 1, 1.5, kUpper, {65}}, {5, 2.5, 0.5, kUpper, {69}}, {5, 3, 0.5, kUpper, {72}}, {5, 3.5, 1.5, kUpper, {76}},
    // Bar 6, G13
    {6, 1, 0.9, kUpper, {43}}, {6, 2, 0.9, kUpper, {45}}, {6, 3, 0.9, kUpper, {47}}, {6, 4, 0.9, kUpper, {44}},
    {6, 1, 1, kLower, {53, 57, 59, 64}}, {6, 2.5, 2.25, kLower, {53, 57, 59, 64}},
    {6, 1, 0.5, kUpper, {77}}, {6, 1.5, 0.5, kUpper, {76}}, {6, 2, 0.5, kUpper, {74}}, {6, 2.5, 0.5, kUpper, {71}},
    {6, 3, 2, kUpper, {69}},
    // Bar 7, Em7 - A7
    {7, 1, 0.9, kUpper, {40}}, {7, 2, 0.9, kUpper, {43}}, {7, 3, 0.9, kUpper, {45}}, {7, 4, 0.9, kUpper, {44}},
    {7, 1, 1.75, kLower, {52, 55, 59, 62}}, {7, 3, 1.75, kLower, {52, 55, 57, 61}},
    {7, 1, 0.5, kUpper, {67}}, {7, 1.5, 0.5, kUpper, {71}}, {7, 2, 1, kUpper, {74}}, {7, 3, 1, kUpper, {73}},
    {7, 4, 1, kUpper, {76}},
    // Bar 8, Dm7 - G7, walking up to F.
    {8, 1, 0.9, kUpper, {38}}, {8, 2, 0.9, kUpper, {45}}, {8, 3, 0.9, kUpper, {43}}, {8, 4, 0.9, kUpper, {40}},
    {8, 1, 1.75, kLower, {53, 57, 60, 62}}, {8, 3, 1.75, kLower, {53, 55, 59, 62}},
    {8, 1, 1, kUpper, {77}}, {8, 2, 0.5, kUpper, {74}}, {8, 2.5, 0.5, kUpper, {72}}, {8, 3, 1, kUpper, {71}},
    {8, 4, 0.9, kUpper, {67}},
    // Bar 9, Fmaj7: full registration, the bass on the pedal.
    {9, 1, 0.9, kPedal, {41}}, {9, 2, 0.9, kPedal, {45}}, {9, 3, 0.9, kPedal, {48}}, {9, 4, 0.9, kPedal, {45}},
    {9, 1, 1, kLower, {53, 57, 60, 64}}, {9, 2.5, 2.25, kLower, {53, 57, 60, 64}},
    {9, 1, 0.5, kUpper, {72}}, {9, 1.5, 0.5, kUpper, {76}}, {9, 2, 1.5, kUpper, {79}}, {9, 3.5, 0.5, kUpper, {77}},
    {9, 4, 1, kUpper, {76}},
    // Bar 10, Fm6
    {10, 1, 0.9, kPedal, {41}}, {10, 2, 0.9, kPedal, {44}}, {10, 3, 0.9, kPedal, {48}}, {10, 4, 0.9, kPedal, {47}},
    {10, 1, 1, kLower, {53, 56, 60, 62}}, {10, 2.5, 2.25, kLower, {53, 56, 60, 62}},
    {10, 1, 0.5, kUpper, {74}}, {10, 1.5, 0.5, kUpper, {72}}, {10, 2, 1, kUpper, {68}}, {10, 3, 0.5, kUpper, {67}},
    {10, 3.5, 0.5, kUpper, {65}}, {10, 4, 1, kUpper, {68}},
    // Bar 11, Em7
    {11, 1, 0.9, kPedal, {40}}, {11, 2, 0.9, kPedal, {43}}, {11, 3, 0.9, kPedal, {47}}, {11, 4, 0.9, kPedal, {46}},
    {11, 1, 1, kLower, {52, 55, 59, 62}}, {11, 2.5, 2.25, kLower, {52, 55, 59, 62}},
    {11, 1, 1.5, kUpper, {67}}, {11, 2.5, 0.5, kUpper, {71}}, {11, 3, 1, kUpper, {74}}, {11, 4, 1, kUpper, {71}},
    // Bar 12, A7: the tune's peak.
    {12, 1, 0.9, kPedal, {45}}, {12, 2, 0.9, kPedal, {49}}, {12, 3, 0.9, kPedal, {52}}, {12, 4, 0.9, kPedal, {51}},
    {12, 1, 1, kLower, {52, 55, 57, 61}}, {12, 2.5, 2.25, kLower, {52, 55, 57, 61}},
    {12, 1, 0.5, kUpper, {73}}, {12, 1.5, 0.5, kUpper, {76}}, {12, 2, 0.5, kUpper, {79}}, {12, 2.5, 1.5, kUpper, {81}},
    {12, 4, 0.5, kUpper, {79}}, {12, 4.5, 0.5, kUpper, {77}},
    // Bar 13, Dm9: the speaker slows down.
    {13, 1, 0.9, kPedal, {50}}, {13, 2, 0.9, kPedal, {45}}, {13, 3, 0.9, kPedal, {41}}, {13, 4, 0.9, kPedal, {42}},
    {13, 1, 1, kLower, {53, 57, 60, 64}}, {13, 2.5, 2.25, kLower, {53, 57, 60, 64}},
    {13, 1, 1, kUpper, {76}}, {13, 2, 1, kUpper, {74}}, {13, 3, 0.5, kUpper, {72}}, {13, 3.5, 1.5, kUpper, {69}},
    // Bar 14, G13, with a tritone substitute on the last beat of the bass.
    {14, 1, 0.9, kPedal, {43}}, {14, 2, 0.9, kPedal, {47}}, {14, 3, 0.9, kPedal, {50}}, {14, 4, 0.9, kPedal, {37}},
    {14, 1, 1, kLower, {53, 57, 59, 64}}, {14, 2.5, 2.25, kLower, {53, 57, 59, 64}},
    {14, 1, 0.5, kUpper, {71}}, {14, 1.5, 0.5, kUpper, {72}}, {14, 2, 0.5, kUpper, {74}}, {14, 2.5, 0.5, kUpper, {76}},
    {14, 3, 1, kUpper, {77}}, {14, 4, 0.9, kUpper, {71}},
    // Bars 15-16, C6/9 on all three manuals; the keys let go while the sustain pedal holds them.
    {15, 1, 3.5, kPedal, {36}},
    {15, 1, 3.5, kLower, {52, 55, 57, 62}},
    {15, 1, 3.5, kUpper, {67, 69, 74, 76}},
};

// Controller moves: a drawbar pulled from one value to another in even steps over some beats.
struct DrawbarMove {
    int bar;
    double beat;
    double beats;
    int channel;
    int controller;  // 75-83: 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1'
    int from, to;
};

const DrawbarMove kDrawbarMoves[] = {
    {5, 1, 8, kUpper, 78, 24, 127},   // upper 4' out over bars 5-6
    {7, 1, 8, kUpper, 80, 0, 100},    // upper 2' out over bars 7-8
    {8, 1, 4, kLower, 78, 47, 0},     // lower 4' in, so the comping steps back
    {15, 1, 8, kUpper, 83, 127, 0},   // upper 1', 1 1/3' and 1 3/5' in over the last chord
    {15, 2, 7, kUpper, 82, 127, 0},
    {15, 3, 6, kUpper, 81, 127, 0},
};

struct ControlChange {
    int bar;
    double beat;
    int channel;
    int status;  // 0xB0 controller or 0xC0 program change
    int data1, data2;
};

const ControlChange kControls[] = {
    {1, 1, kUpper, 0xB0, 1, 0},      // rotary speaker slow
    {9, 1, kUpper, 0xC0, 1, 0},      // "Volle Kante"
    {9, 1, kUpper, 0xB0, 7, 56},     // its master volume is set for quieter tunes: lift it
    {9, 1, kUpper, 0xB0, 1, 127},    // rotary speaker fast, after the new program has set it
    {13, 1, kUpper, 0xB0, 1, 0},     // and slow again
    {15, 1.25, kUpper, 0xB0, 64, 127},  // sustain pedal down
    {17, 1, kUpper, 0xB0, 64, 0},       // and up: the chord dies away
};

// Both programs come with "Pedal speed on", which turns controller 64 into the speaker's foot
// switch; the song wants it as the sustain pedal and leaves the speed to controller 1.
constexpr int kPedalSpeedOn = 57;
const ProgramEdit kProgramEdits[] = {{1, kPedalSpeedOn, 0.0f}, {0, kPedalSpeedOn, 0.0f}};

double beatOf(int bar, double beat) { return (bar - 1) * kBeatsPerBar + (beat - 1); }

}  // namespace

Song demoSong(double sampleRate) {
    // A note-off sorts before a note-on at the same frame, so repeated keys restart cleanly;
    // otherwise the score's order stands.
    struct Timed {
        double beat;
        int order;
        SongEvent event;
    };
    std::vector<Timed> timed;
    auto add = [&](double beat, int order, int status, int data1, int data2) {
        timed.push_back({beat, order, {0, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                       static_cast<uint8_t>(data2)}});
    };
    for (const ControlChange& c : kControls) add(beatOf(c.bar, c.beat), 1, c.status | (c.channel - 1), c.data1, c.data2);
    for (const DrawbarMove& m : kDrawbarMoves) {
        const int steps = static_cast<int>(m.beats * 8);  // eight moves a beat sound continuous
        for (int i = 0; i <= steps; ++i) {
            const int value = m.from + (m.to - m.from) * i / steps;
            add(beatOf(m.bar, m.beat) + m.beats * i / steps, 1, 0xB0 | (m.channel - 1), m.controller, value);
        }
    }
    for (const ScoreNote& n : kScore) {
        for (int key : n.keys) {
            add(beatOf(n.bar, n.beat), 2, 0x90 | (n.channel - 1), key, 96);
            add(beatOf(n.bar, n.beat) + n.beats, 0, 0x80 | (n.channel - 1), key, 0);
        }
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        return a.beat != b.beat ? a.beat < b.beat : a.order < b.order;
    });

    Song song;
    const double framesPerBeat = sampleRate * 60.0 / kBeatsPerMinute;
    for (Timed& t : timed) {
        t.event.frame = static_cast<int64_t>(std::llround(t.beat * framesPerBeat));
        song.events.push_back(t.event);
    }
    song.lengthFrames = song.events.back().frame + 1;
    song.programEdits.assign(std::begin(kProgramEdits), std::end(kProgramEdits));
    song.startProgram = 0;
    return song;
}
