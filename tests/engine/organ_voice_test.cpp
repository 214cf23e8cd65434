// One voice: its tuning, envelope times, fade and restart, release rules and percussion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/organ_math.h"
#include "engine/organ_voice.h"

namespace {

using Envelope = OrganVoice::Envelope;
using Percussion = OrganVoice::Percussion;

// A table of 256 samples and the first sample of the table after it.
struct Table {
    // The extra sample at index 256 stays 0 unless a test sets it, so reads between 255 and 256
    // blend the table value towards it.
    std::vector<float> samples = std::vector<float>(257, 0.0f);
    explicit Table(float value = 0.25f) {
        for (int i = 0; i < 256; ++i) samples[i] = value;
    }
    const float* data() const { return samples.data(); }
};

// Braces in the tests fill these fields in order, so in {44100.0f, 57, 0.0f, 0.5f} the last value
// is the click level and percussion stays false. Reordering the fields would silently change those
// notes.
struct Note {
    float rate = 44100.0f;
    int key = 57;
    float sustain = 0.0f;
    float click = 0.0f;
    bool percussion = false;
};

// The voice is told a length of 256 although the vector holds 257 samples, which leaves the last
// one just beyond the table's end.
void play(OrganVoice& voice, const Table& table, const Note& note, float bend = 1.0f) {
    voice.start(note.key, 100, table.data(), 256, bend, note.percussion, note.click, note.sustain);
}

// Checks the condition after each rendered sample, so at least one sample is consumed even if the
// condition already holds. Returns the number of samples rendered, counting from 1, or -1 when the
// limit is reached first. The plain function pointer accepts only lambdas without captures.
int renderUntil(OrganVoice& voice, ClickNoise& noise, int limit, bool (*done)(const OrganVoice&)) {
    for (int n = 1; n <= limit; ++n) {
        voice.render(noise);
        if (done(voice)) return n;
    }
    return -1;
}

bool holding(const OrganVoice& v) { return v.state() == Envelope::Hold; }
bool silent(const OrganVoice& v) { return !v.isActive(); }

OrganVoice freshVoice(float rate) {
    OrganVoice voice;
    voice.reset();
    voice.setSampleRate(rate);
    return voice;
}

}  // namespace

// The values follow 440 * 2^((key - 69) / 12): key 57 lies one octave below 69 and gives 220 Hz.
// The voice needs neither a reset nor a sample rate for this.
TEST(OrganVoice, NoteTableIsEqualTemperedFromMidiNoteZero) {
    OrganVoice voice;
    EXPECT_FLOAT_EQ(voice.frequencyOf(0), 8.175799f);
    EXPECT_NEAR(voice.frequencyOf(57), 220.0f, 0.001f);
    EXPECT_NEAR(voice.frequencyOf(69), 440.0f, 0.001f);
    EXPECT_NEAR(voice.frequencyOf(127), 12543.85f, 0.01f);
}

// One step is 256 / 48000 * 220, about 1.173 table samples per output sample, and a bend of 2
// doubles it to about 2.347. The comparison is exact, so a different order of multiplication or
// rounding in the voice can fail it.
TEST(OrganVoice, TableIsReadOncePerPeriodOfTheVoiceKey) {
    const Table table;
    OrganVoice voice = freshVoice(48000.0f);
    play(voice, table, {48000.0f, 57});
    // tableLength / rate in double, then the note frequency and the bend in float
    EXPECT_EQ(voice.increment(), float(256.0 / 48000.0) * voice.frequencyOf(57) * 1.0f);
    // The new step must be in place at once, with no sample rendered in between.
    voice.setBend(2.0f);
    EXPECT_EQ(voice.increment(), float(256.0 / 48000.0) * voice.frequencyOf(57) * 2.0f);
}

TEST(OrganVoice, AttackWithoutClickRisesByTheAttackRatePerTick) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {});
    // Six samples make one tick, and one tick lifts the level from 0 to 0.1. Ten such ticks
    // account for the 60 samples below.
    for (int n = 0; n < 6; ++n) voice.render(noise);
    EXPECT_FLOAT_EQ(voice.envelopeLevel(), 0.1f);
    EXPECT_EQ(voice.state(), Envelope::Attack);
    // about 60 samples to the top, then one tick to the hold
    const int samples = 6 + renderUntil(voice, noise, 200, holding);
    // The count includes the six samples already rendered. The upper bound of 72 leaves two ticks
    // after the first 60 samples, one of them for the change to the hold.
    EXPECT_GE(samples, 60);
    EXPECT_LE(samples, 72);
    EXPECT_EQ(voice.envelopeLevel(), 1.0f);
}

// With a click the attack is about four times as long as the 60 samples without one. The bounds
// admit 41 to 44 ticks of six samples.
TEST(OrganVoice, AttackWithClickTakesAboutTwoHundredFiftySamples) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {44100.0f, 57, 0.0f, 0.5f});
    const int samples = renderUntil(voice, noise, 1000, holding);
    EXPECT_GE(samples, 245);
    EXPECT_LE(samples, 265);
}

TEST(OrganVoice, ReleaseEndsInTheSpecifiedTicksAndAtEveryRate) {
    ClickNoise noise;
    struct Case {
        float rate, sustain;
        int minTicks, maxTicks;
    };
    // Without sustain, 0.95^n falls below 0.001 at n = 135. At 48000 Hz the factor is about 0.873
    // and gives 51 ticks. At 22050 Hz the same product would be 1.9 and the level would grow, so
    // the tick count scales with the rate instead: 135 * 22050 / 44100 = 67.5, inside 66 to 69.
    const Case cases[] = {
        {44100.0f, 0.0f, 134, 136},      // x 0.95 per tick down to 0.001
        {48000.0f, 0.0f, 50, 52},        // x 0.95 x 44100/48000
        {96000.0f, 0.0f, 8, 9},
        {44100.0f, 0.0001f, 1666, 1672}, // linear release with the shortest sustain
        {44100.0f, 1.0001f, 9900, 10100},
        // Below 44100 Hz the multiplied factor would reach 1; the release keeps its time.
        {42000.0f, 0.0f, 125, 132},
        {22050.0f, 0.0f, 66, 69},
        {8000.0f, 0.0f, 23, 26},
    };
    const Table table(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, sustain " << c.sustain);
        OrganVoice voice = freshVoice(c.rate);
        play(voice, table, {c.rate, 57, c.sustain});
        // The hold begins on a tick, so the release below starts a whole tick later.
        ASSERT_GT(renderUntil(voice, noise, 100000, holding), 0);
        voice.release(57);
        const int samples = renderUntil(voice, noise, 2000000, silent);
        ASSERT_GT(samples, 0) << "the release never ends";
        // Whole ticks are compared; the division drops the samples of an unfinished tick.
        EXPECT_GE(samples / 6, c.minTicks);
        EXPECT_LE(samples / 6, c.maxTicks);
        // Without sustain the bound is tighter than 1 on purpose: at 42000 Hz the scaled factor
        // would be 0.9975, which is below 1 but would take thousands of ticks to fade out.
        EXPECT_LT(voice.releaseStep(), c.sustain > 0.0f ? 1.0f : 0.96f);
    }
}

TEST(OrganVoice, ReleaseClicksOnlyWithoutSustain) {
    ClickNoise noise;
    // The same note with and without a click level, both let go at the same sample of their
    // hold: the releases differ only where the release click sounds.
    const Table table;
    for (float sustain : {0.0f, 0.5f}) {
        SCOPED_TRACE(sustain);
        OrganVoice clicking = freshVoice(44100.0f);
        OrganVoice plain = freshVoice(44100.0f);
        play(clicking, table, {44100.0f, 57, sustain, 0.8f});
        play(plain, table, {44100.0f, 57, sustain, 0.0f});
        // The two attacks differ in length, about 250 samples against 60, so both voices are run
        // well past them. Rendering equal counts also keeps their read positions together, which
        // the exact comparison below relies on.
        for (int n = 0; n < 2000; ++n) {
            clicking.render(noise);
            plain.render(noise);
        }
        ASSERT_EQ(clicking.state(), Envelope::Hold);
        ASSERT_EQ(plain.state(), Envelope::Hold);
        clicking.release(57);
        plain.release(57);
        int differing = 0;
        // 600 samples are 100 ticks, less than the 135 of a release without sustain, so both
        // voices are still sounding throughout. Each comparison advances both voices by one
        // sample.
        for (int n = 0; n < 600; ++n)
            if (clicking.render(noise) != plain.render(noise)) ++differing;
        if (sustain > 0.0f)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, 0);
    }
}

// A start on a sounding voice does not replace the note at once. The old key stays current while
// it fades, the new one waits, and the swap happens when the fade is over, within 34 ticks or 204
// samples.
TEST(OrganVoice, NewKeyOnASoundingVoiceFadesThenStartsFresh) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {44100.0f, 40});
    renderUntil(voice, noise, 1000, holding);
    play(voice, table, {44100.0f, 52});
    EXPECT_EQ(voice.key(), 40);
    EXPECT_EQ(voice.waitingKey(), 52);
    EXPECT_EQ(voice.state(), Envelope::FadeOut);
    voice.release(40);  // releasing the old key during the fade changes nothing
    const int samples = renderUntil(voice, noise, 1000, [](const OrganVoice& v) { return v.key() == 52; });
    ASSERT_GT(samples, 0);
    EXPECT_LE(samples, 34 * 6);
    EXPECT_EQ(voice.state(), Envelope::Attack);
    // The wait above stops on the very sample that swaps the keys, so the new attack must not have
    // climbed yet.
    EXPECT_EQ(voice.envelopeLevel(), 0.0f);
    EXPECT_EQ(voice.waitingKey(), -1);
}

// Here the sounding key and the waiting key are the same, so one note-off concerns both. Without
// the pedal the fade must run to silence and start nothing. With the pedal down the restart does
// sound, and the pedal alone then keeps it alive until it goes up.
TEST(OrganVoice, KeyLetGoBeforeItsRestartDoesNotHang) {
    ClickNoise noise;
    const Table table;
    struct Case {
        bool pedal;
        bool soundsAfterFade;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.pedal);
        OrganVoice voice = freshVoice(44100.0f);
        voice.setSustainPedal(c.pedal);
        play(voice, table, {});
        renderUntil(voice, noise, 1000, holding);
        play(voice, table, {});  // the same key struck again while it sounds
        voice.release(57);
        // Stops when the voice leaves the fade or falls silent. The limit of 400 exceeds the 204
        // samples a fade may take, and a voice that left the fade while still sounding would fail
        // the check for the case without the pedal.
        renderUntil(voice, noise, 400,
                    [](const OrganVoice& v) { return v.state() != Envelope::FadeOut || !v.isActive(); });
        EXPECT_EQ(voice.isActive(), c.soundsAfterFade);
        if (c.pedal) {
            voice.setSustainPedal(false);
            EXPECT_GT(renderUntil(voice, noise, 2000, silent), 0);
        }
    }
}

TEST(OrganVoice, KeyTappedUnderThePedalDuringASteal) {
    ClickNoise noise;
    // Key 40 held, pedal down, 52 tapped while 40 fades for it. Pedal up before the fade ends:
    // the voice releases, and neither the held key's later note-off nor a restrike of 52 may
    // bring back the tapped note, which nothing would ever release again.
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {44100.0f, 40});
    renderUntil(voice, noise, 1000, holding);
    voice.setSustainPedal(true);
    play(voice, table, {44100.0f, 52});
    voice.release(52);
    voice.render(noise);
    // Only the pedal still kept the tapped key 52 alive. Lifting it must cancel the waiting start
    // and turn the fade into a release at once, before another sample is rendered.
    voice.setSustainPedal(false);
    EXPECT_EQ(voice.state(), Envelope::Release);
    EXPECT_FALSE(voice.holdsKey(52));
    voice.release(40);
    EXPECT_GT(renderUntil(voice, noise, 2000, silent), 0);
}

// Unlike a note-off for the fading key, which leaves the restart in place, a note-off for the
// waiting key cancels it. The old note then goes from its fade into a release, and once silent the
// voice reports key -1.
TEST(OrganVoice, ReleaseOfTheWaitingKeyReleasesTheOldNote) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {44100.0f, 40});
    renderUntil(voice, noise, 1000, holding);
    play(voice, table, {44100.0f, 52});
    voice.release(52);
    EXPECT_EQ(voice.state(), Envelope::Release);
    EXPECT_GT(renderUntil(voice, noise, 2000, silent), 0);
    EXPECT_EQ(voice.key(), -1);
    EXPECT_FALSE(voice.holdsKey(52));
}

TEST(OrganVoice, SustainPedalHoldsAReleasedKeyUntilItGoesUp) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    voice.setSustainPedal(true);
    play(voice, table, {});
    renderUntil(voice, noise, 1000, holding);
    voice.release(57);
    // 5000 samples are over 800 ticks, while a release without sustain needs about 135, so -1 here
    // shows that the note-off was held back. It takes effect when the pedal goes up.
    EXPECT_EQ(renderUntil(voice, noise, 5000, silent), -1);
    EXPECT_EQ(voice.state(), Envelope::Hold);
    voice.setSustainPedal(false);
    EXPECT_EQ(voice.state(), Envelope::Release);
    EXPECT_GT(renderUntil(voice, noise, 2000, silent), 0);
}

// The first case meets all three conditions and each other case drops exactly one: the note's
// flag, the volume or the register.
TEST(OrganVoice, PercussionStartsOnlyWithRegisterAndVolume) {
    struct Case {
        bool on;
        float volume, registerHarmonic;
        Percussion state;
    };
    const Case cases[] = {{true, 0.5f, 4.0f, Percussion::Attack}, {false, 0.5f, 4.0f, Percussion::Off},
                          {true, 0.0f, 4.0f, Percussion::Off}, {true, 0.5f, 0.0f, Percussion::Off}};
    const Table table;
    for (const Case& c : cases) {
        OrganVoice voice = freshVoice(44100.0f);
        // The settings must come before the start, because the percussion state is checked right
        // after it, with no sample rendered.
        voice.setPercussion(c.volume, c.registerHarmonic, 0.5f);
        Note note;
        note.percussion = c.on;
        play(voice, table, note);
        EXPECT_EQ(voice.percussion(), c.state) << c.on << " " << c.volume << " " << c.registerHarmonic;
    }
}

TEST(OrganVoice, NegativePercussionSettingsAreNotTaken) {
    OrganVoice voice = freshVoice(44100.0f);
    voice.setPercussion(0.25f, 2.0f, 0.0f);
    // The level of 0.5 left by the first call must survive this one.
    voice.setPercussion(-1.0f, -1.0f, -1.0f);
    EXPECT_EQ(voice.percussionLevel(), 0.5f);
}

// Harmonic 16 of key 60 is 16 * 261.63, about 4186 Hz. That is above 3800 Hz, so it is halved once
// to about 2093 Hz, which is the factor 0.5 in g. The expected step is then 2 * sin(0.1491), about
// 0.297.
TEST(OrganVoice, PercussionAboveThirtyEightHundredHertzDropsByOctaves) {
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    voice.setPercussion(0.5f, 16.0f, 0.5f);
    Note note;
    note.key = 60;
    note.percussion = true;
    play(voice, table, note);
    const float g = 16.0f * voice.frequencyOf(60) * 0.5f;  // about 2093 Hz
    EXPECT_NEAR(g, 2093.0f, 1.0f);
    EXPECT_FLOAT_EQ(voice.percussionStep(), 2.0f * sinOf(1.0f * 3.1415927f * g / 44100.0f));
    // a bend retunes the note but not the percussion tone already sounding
    voice.setBend(1.5f);
    EXPECT_FLOAT_EQ(voice.percussionStep(), 2.0f * sinOf(1.0f * 3.1415927f * g / 44100.0f));
}

TEST(OrganVoice, PercussionAfterReleaseDependsOnSustain) {
    ClickNoise noise;
    const Table table;
    for (float sustain : {0.0f, 0.5f}) {
        SCOPED_TRACE(sustain);
        OrganVoice voice = freshVoice(44100.0f);
        voice.setPercussion(0.5f, 4.0f, 0.5f);
        Note note;
        note.percussion = true;
        note.sustain = sustain;
        play(voice, table, note);
        // Both runs wait for the decay, so the note-off meets the percussion in the same state and
        // only the sustain differs.
        renderUntil(voice, noise, 2000, [](const OrganVoice& v) { return v.percussion() == Percussion::Decay; });
        voice.release(57);
        // Twelve samples are two ticks, enough for a change made on a tick to show.
        for (int n = 0; n < 12; ++n) voice.render(noise);
        // without sustain it falls at the fade rate; with sustain it keeps decaying
        EXPECT_EQ(voice.percussion(), sustain == 0.0f ? Percussion::Release : Percussion::Decay);
    }
}

// The two levels lie on either side of 1e-8. In the hold the envelope is 1 and the table is flat,
// so the output is the table value itself: 5e-9 must become 0 while 2e-8 must pass unchanged.
TEST(OrganVoice, TinyOutputIsReturnedAsExactZero) {
    ClickNoise noise;
    for (float level : {5e-9f, 2e-8f}) {
        const Table table(level);
        OrganVoice voice = freshVoice(44100.0f);
        play(voice, table, {});
        renderUntil(voice, noise, 1000, holding);
        const float out = voice.render(noise);
        if (level < 1e-8f)
            EXPECT_EQ(out, 0.0f);
        else
            EXPECT_FLOAT_EQ(out, level);
    }
}

TEST(OrganVoice, ReadAtSample255InterpolatesIntoTheNextTable) {
    ClickNoise noise;
    Table table(0.0f);
    // This is the only sample that is not zero, so a positive output can come only from a read
    // between 255 and 256. Interpolating back to sample 0 instead would give silence.
    table.samples[256] = 1.0f;
    OrganVoice voice = freshVoice(44100.0f);
    play(voice, table, {44100.0f, 60});
    renderUntil(voice, noise, 1000, holding);
    float largest = 0.0f;
    // A step is about 1.52 table samples, so 4000 samples pass the table's end more than 20 times,
    // with many chances to land in that last gap.
    for (int n = 0; n < 4000; ++n) largest = std::max(largest, voice.render(noise));
    EXPECT_GT(largest, 0.0f);
}

// Key 115 is about 6272 Hz, so one step is 256 / 4000 * 6272 * 2, about 803 samples, or more than
// three whole tables. Taking off one table length after such a step would leave the position
// outside the 257 samples.
TEST(OrganVoice, ReadPositionStaysInTheTableAtVeryLowRates) {
    ClickNoise noise;
    Table table(0.0f);
    OrganVoice voice = freshVoice(4000.0f);
    play(voice, table, {4000.0f, 115}, 2.0f);
    for (int n = 0; n < 10000; ++n) ASSERT_EQ(voice.render(noise), 0.0f);
}

// Silencing skips the release: the voice is inactive before the next sample and then gives an
// exact zero.
TEST(OrganVoice, SilenceStopsAtOnceAndKeepsThePedal) {
    ClickNoise noise;
    const Table table;
    OrganVoice voice = freshVoice(44100.0f);
    voice.setSustainPedal(true);
    play(voice, table, {});
    renderUntil(voice, noise, 1000, holding);
    voice.silence();
    EXPECT_FALSE(voice.isActive());
    EXPECT_EQ(voice.render(noise), 0.0f);
    play(voice, table, {});
    renderUntil(voice, noise, 1000, holding);
    voice.release(57);
    EXPECT_TRUE(voice.isActive());  // the pedal survived the silence
}

TEST(OrganVoice, AnEndlessStepAtAnAbsurdRateKeepsTheReadInsideTheTable) {
    ClickNoise noise;
    // At about 1e-42 Hz one step is infinite; the remainder after the table's end is NaN.
    const Table table;
    // By the step formula tested above, 256 / 1e-42 already exceeds the float range. At 1e-30 the
    // quotient still fits, and only the note frequency and the bend of 1500 carry the step past
    // it.
    for (float rate : {1e-42f, 1e-30f}) {
        SCOPED_TRACE(rate);
        // Two voices get the same start, one rendered sample by sample and the other as a single
        // run.
        OrganVoice single = freshVoice(rate), runs = freshVoice(rate);
        for (OrganVoice* v : {&single, &runs}) play(*v, table, Note{rate, 115}, 1500.0f);
        // The run is added to what the buffer holds, so it starts from zero.
        std::vector<float> mix(64, 0.0f);
        runs.renderAdd(64, 1.0f, mix.data(), noise);
        for (int n = 0; n < 64; ++n) {
            const float out = single.render(noise);
            // NaN never equals NaN, so comparing the samples themselves would fail even where both
            // ways agree; only whether each is NaN is compared.
            EXPECT_EQ(std::isnan(out), std::isnan(mix[n])) << n;
        }
    }
}
