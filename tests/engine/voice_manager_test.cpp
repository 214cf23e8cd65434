// The voice pool: which slot a note takes, stealing by age, the pedal slot, sustain, bend, Mono.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/voice_manager.h"

namespace {

using Envelope = OrganVoice::Envelope;

constexpr int kUpper = 0, kLower = 1, kPedal = 2;

// The table is a constant 0.25, so a settled voice gives 0.25 times its manual's gain. It has 257
// floats for a length of 256, leaving one readable neighbour after the last sample. Notes get a
// bare pointer into it, so it is declared before `voices` and destroyed after it.
struct Pool {
    std::vector<float> table = std::vector<float>(257, 0.25f);
    std::unique_ptr<VoiceManager> voices;

    explicit Pool(int count = 11) : voices(std::make_unique<VoiceManager>(count)) {}

    void on(int key, int manual) {
        voices->noteOn(key, 100, table.data(), 256, manual, false, 0.0f, 0.0f);
    }
    void off(int key, int manual) { voices->noteOff(key, manual); }
    void run(int samples) {
        for (int n = 0; n < samples; ++n) voices->render();
    }
    // The slot that sounds (or waits for) a voice key.
    int slotOf(int voiceKey) const {
        // The bound is inclusive because the pedal voice sits one past the manual voices, at index
        // voiceCount(). A voice key is 12 below the played key, so key 40 is looked up as 28.
        for (int slot = 0; slot <= voices->voiceCount(); ++slot)
            if (voices->voice(slot).isActive() && voices->voice(slot).holdsKey(voiceKey)) return slot;
        return -1;
    }
};

}  // namespace

TEST(VoicePool, RepeatedKeyReusesItsVoiceOnlyOnTheSameManual) {
    Pool pool;
    pool.on(60, kUpper);
    pool.run(100);
    pool.on(60, kUpper);
    EXPECT_EQ(pool.voices->voice(0).waitingKey(), 48);  // the old note fades, the key restarts
    EXPECT_FALSE(pool.voices->voice(1).isActive());
    pool.on(60, kLower);
    EXPECT_TRUE(pool.voices->voice(1).isActive());
    EXPECT_EQ(pool.voices->manualOfSlot(1), kLower);
}

TEST(VoicePool, TwelfthNoteStealsTheVoiceWithMostNoteOnsSinceItsLast) {
    Pool pool;
    // Keys 40 to 50 fill slots 0 to 10, so slot n holds voice key 28 + n, with even slots on the
    // upper manual and odd ones on the lower.
    for (int n = 0; n < 11; ++n) pool.on(40 + n, n % 2 ? kLower : kUpper);
    pool.run(100);
    EXPECT_EQ(pool.slotOf(28), 0);
    // A released voice counts from 0 again, so the held one struck before it goes first...
    pool.off(40, kUpper);
    pool.on(70, kUpper);  // slot 0 is still sounding its release, so this steals
    // Slot 1, struck second with key 41, is now the oldest held voice; it waits for 70 - 12 = 58.
    EXPECT_EQ(pool.voices->voice(1).waitingKey(), 58);
    // ...and the next steal takes the oldest held voice, whichever manual it plays.
    pool.on(71, kLower);
    EXPECT_EQ(pool.voices->voice(2).waitingKey(), 59);
}

TEST(VoicePool, KeysBelowTwelveNeverSound) {
    Pool pool;
    pool.on(11, kUpper);
    pool.on(0, kPedal);
    for (int slot = 0; slot <= 11; ++slot) EXPECT_FALSE(pool.voices->voice(slot).isActive());
    pool.on(12, kUpper);
    EXPECT_EQ(pool.voices->voice(0).key(), 0);
    // Key 11 would map to voice key -1, and its note-off must not release slot 0, which holds the
    // lowest voice key, 0.
    pool.off(11, kUpper);
    EXPECT_EQ(pool.voices->voice(0).state(), Envelope::Attack);
}

TEST(VoicePool, PedalHasOneVoiceOfItsOwn) {
    Pool pool;
    pool.on(36, kPedal);
    EXPECT_EQ(pool.voices->voice(11).key(), 24);
    pool.run(400);
    pool.on(38, kPedal);
    // The second pedal key has to take over the slot that is still sounding the first; 300 samples
    // leave time for that handover.
    pool.run(300);
    EXPECT_EQ(pool.voices->voice(11).key(), 26);
    pool.off(36, kPedal);  // the old pedal key has no voice any more
    EXPECT_NE(pool.voices->voice(11).state(), Envelope::Release);
    for (int slot = 0; slot < 11; ++slot) EXPECT_FALSE(pool.voices->voice(slot).isActive());
}

TEST(VoicePool, SustainPedalOnAnyChannelHoldsAllThreeManuals) {
    Pool pool;
    pool.on(60, kUpper);
    pool.on(62, kLower);
    pool.on(36, kPedal);
    pool.run(400);
    pool.voices->sustainPedal(127, kLower);
    pool.off(60, kUpper);
    pool.off(62, kLower);
    pool.off(36, kPedal);
    // Released notes die within the 2000 samples run further down, so outliving 5000 here shows
    // that the pedal is holding them.
    pool.run(5000);
    EXPECT_TRUE(pool.voices->voice(0).isActive());
    EXPECT_TRUE(pool.voices->voice(1).isActive());
    EXPECT_TRUE(pool.voices->voice(11).isActive());
    // The value 63 already counts as pedal up. It arrives on another manual than the 127 that
    // pressed the pedal, so the hold has to be one state shared by all three.
    pool.voices->sustainPedal(63, kPedal);
    pool.run(2000);
    EXPECT_FALSE(pool.voices->voice(0).isActive());
    EXPECT_FALSE(pool.voices->voice(1).isActive());
    EXPECT_FALSE(pool.voices->voice(11).isActive());
}

TEST(VoicePool, BendMovesOneManualAndCarriesToTheNextNote) {
    Pool pool;
    pool.on(60, kUpper);
    pool.on(60, kLower);
    const float before = pool.voices->voice(0).increment();
    pool.voices->pitchBend(1.5f, kLower);
    EXPECT_EQ(pool.voices->voice(0).increment(), before);
    EXPECT_EQ(pool.voices->voice(1).increment(), before * 1.5f);
    pool.on(64, kUpper);  // a new note on any manual starts with the last bend...
    const OrganVoice& next = pool.voices->voice(2);
    // Keys 64 and 60 are voice keys 52 and 48. Their frequency ratio carries the old increment
    // over to the new key, and the factor 1.5 is the bend last sent to the lower manual.
    EXPECT_NEAR(next.increment(), before * 1.5f * next.frequencyOf(52) / next.frequencyOf(48), 1e-6f);
    pool.voices->allNotesOff();  // ...until all notes off
    EXPECT_EQ(pool.voices->bend(), 1.0f);
}

TEST(VoicePool, RebuildStopsEveryNoteAndClampsTheCount) {
    // Each pair is the count asked for and the count expected: 0 is raised to 1, 40 is lowered to
    // 32.
    const int counts[][2] = {{11, 11}, {1, 1}, {0, 1}, {40, 32}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c[0]);
        Pool pool;
        pool.on(60, kUpper);
        pool.on(36, kPedal);
        pool.run(10);
        pool.voices->rebuild(c[0]);
        // asked for between two samples, carried out before the next one
        EXPECT_EQ(pool.voices->voiceCount(), 11);
        const VoiceManager::Frame frame = pool.voices->render();
        EXPECT_EQ(pool.voices->voiceCount(), c[1]);
        EXPECT_EQ(frame.upper, 0.0f);
        EXPECT_EQ(frame.pedal, 0.0f);
        // The pedal slot moves with the count: after a rebuild to one voice this covers slot 0 and
        // the pedal at slot 1.
        for (int slot = 0; slot <= c[1]; ++slot) {
            EXPECT_FALSE(pool.voices->voice(slot).isActive());
            EXPECT_EQ(pool.voices->manualOfSlot(slot), VoiceManager::kNeverPlayed);
        }
    }
}

TEST(VoicePool, MonoGivesLastNotePriorityWithoutRecall) {
    Pool pool;
    pool.voices->rebuild(1);
    pool.on(60, kUpper);
    pool.run(400);
    pool.on(67, kLower);
    pool.run(400);
    EXPECT_EQ(pool.voices->voice(0).key(), 55);
    pool.off(67, kLower);
    pool.run(2000);
    EXPECT_FALSE(pool.voices->voice(0).isActive());  // the held 60 does not come back
}

TEST(VoicePool, PedalPercussionIsThreeTenthsAlsoAfterRebuild) {
    Pool pool;
    pool.voices->setPercussion(0.5f, 4.0f, 0.2f);
    pool.run(1);
    EXPECT_EQ(pool.voices->voice(0).percussionLevel(), 1.0f);
    EXPECT_EQ(pool.voices->voice(11).percussionLevel(), 2.0f * (0.5f * 0.3f));
    // The pedal voice is now slot 1 instead of 11. The levels must survive without another
    // setPercussion() call: 2 * 0.5 = 1.0 for the manual voice, 2 * 0.15 = 0.3 for the pedal.
    pool.voices->rebuild(1);
    pool.run(1);
    EXPECT_EQ(pool.voices->voice(0).percussionLevel(), 1.0f);
    EXPECT_EQ(pool.voices->voice(1).percussionLevel(), 2.0f * (0.5f * 0.3f));
}

TEST(VoicePool, ManualGainsWeightEachManual) {
    Pool pool;
    pool.voices->setManualGain(0.5f, kUpper);
    pool.voices->setManualGain(0.25f, kPedal);
    pool.on(60, kUpper);
    pool.on(36, kPedal);
    pool.run(400);
    const VoiceManager::Frame frame = pool.voices->render();
    // With no click or percussion, the settled output is the table's constant times the gain:
    // 0.125 here and 0.0625 for the pedal.
    EXPECT_FLOAT_EQ(frame.upper, 0.25f * 0.5f);
    EXPECT_EQ(frame.lower, 0.0f);
    EXPECT_FLOAT_EQ(frame.pedal, 0.25f * 0.25f);
}

TEST(VoicePool, SilenceAllStopsEverythingBeforeTheNextSample) {
    Pool pool;
    pool.on(60, kUpper);
    pool.on(36, kPedal);
    pool.run(400);
    pool.voices->silenceAll();
    // No samples run in between, so a voice that merely went into its release would still be heard
    // in this frame.
    const VoiceManager::Frame frame = pool.voices->render();
    EXPECT_EQ(frame.upper, 0.0f);
    EXPECT_EQ(frame.pedal, 0.0f);
}

TEST(VoicePool, RebuildFromAnotherThreadNeverHalfBuilt) {
    Pool pool;
    std::atomic<bool> done{false};
    std::thread parameters([&] {
        for (int n = 0; n < 2000; ++n) {
            pool.voices->rebuild(n % 2 ? 1 : 11);
            pool.voices->setPercussion(0.5f, float(n % 17), 0.5f);
        }
        done = true;
    });
    int key = 30;
    while (!done) {
        pool.on(key, key % 3);
        const VoiceManager::Frame frame = pool.voices->render();
        ASSERT_TRUE(std::isfinite(frame.upper) && std::isfinite(frame.lower) && std::isfinite(frame.pedal));
        pool.off(key - 5, key % 3);
        key = key < 100 ? key + 1 : 30;
    }
    parameters.join();
    // One more sample lets a rebuild that is still pending after the join take effect before the
    // count is read. Only 1 and 11 were ever asked for, so another count would mean a half-applied
    // request.
    pool.run(1);
    const int count = pool.voices->voiceCount();
    EXPECT_TRUE(count == 1 || count == 11);
}
