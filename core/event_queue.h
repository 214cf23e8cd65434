// The ring of queued organ events (from MIDI or the host) waiting for the frame they fall due in.
#pragma once

#include <cstdint>

enum QueuedEventType : uint8_t {
    NoteOn = 1,
    NoteOff = 2,
    AllNotesOff = 3,
    SustainPedal = 4,
    ProgramChange = 5,
    PitchBend = 6,
    SpeedSwitch = 7,
    MasterVolume = 8,
    ManualVolume = 9,
    Drawbar = 10,
    // Never queued from MIDI: a learned split key whose Splitpoint could not be stored at once
    // because the program bank was taken; value1 is the parameter value.
    LearnedSplitpoint = 11,
    // Never from MIDI: a host's parameter change at a frame; value1 is the parameter's index,
    // value2 its value.
    ParameterChange = 12,
    // Never queued: a host's setParameter (or setProgram) on the audio thread that found the
    // program bank taken, carried out at the first frame that finds it free; value1 is the
    // parameter's index (kProgramSelect for a program switch), value2 its value (the program).
    HeldParameter = 13,
};

struct QueuedEvent {
    int32_t countdown;
    uint8_t type;
    float value1;
    float value2;
    float manual;  // 0 upper, 1 lower, 2 pedal, -1 all manuals
};

// One producer (processEvents) and one consumer (the render loop), both on the audio thread.
// Each countdown counts from the moment the event before it falls due, so a list delivered
// out of order still plays in list order.
class EventQueue {
public:
    static constexpr int kCapacity = 1024;

    EventQueue() { clear(); }

    void clear();
    // Drops the event when 1023 are already waiting. A negative offset is taken as 0.
    void push(uint8_t type, int32_t offset, float value1, float value2, float manual);
    // Called before a block of lastFrame + 1 samples: every waiting event that would fall due
    // after its last sample falls due in it instead, still in list order. Unsorted lists, or
    // several lists before one block, otherwise push the later events further out with each
    // entry, and a host's all-notes-off or its next notes would wait for minutes.
    void dueWithin(int32_t lastFrame);
    // The event that falls due in this sample, if any; called once per sample and again after
    // each event it gives, until it gives none.
    bool pop(QueuedEvent& event);

    // Samples after the current one before pop() gives the next event: that many calls of
    // pop() in a row give nothing. kNever when nothing waits.
    static constexpr int32_t kNever = 0x7fffffff;
    int32_t framesUntilDue() const {
        if (!pending) return kNever;
        const int32_t countdown = countdowns[readIndex];
        return countdown < 0 ? kNever : countdown;
    }
    // Does what `samples` calls of pop() that give nothing do; at most framesUntilDue().
    void skip(int32_t samples);

    int waiting() const { return waitingCount; }

private:
    int32_t countdowns[kCapacity];
    uint8_t types[kCapacity];
    float firstValues[kCapacity];
    float secondValues[kCapacity];
    float manuals[kCapacity];
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    bool pending = false;
    // Samples from the next rendered one until the last waiting event falls due, kept as a
    // running sum so that push costs constant time.
    int64_t pendingSpan = 0;
    int waitingCount = 0;
};
