// The fixed event ring: constant-time push with a running span, and a per-sample pop.
#include "core/event_queue.h"

void EventQueue::clear() {
    for (int i = 0; i < kCapacity; ++i) {
        countdowns[i] = -10;
        types[i] = 0;
        firstValues[i] = 0.0f;
        secondValues[i] = 0.0f;
        manuals[i] = 0.0f;
    }
    writeIndex = 0;
    readIndex = 0;
    pending = false;
    pendingSpan = 0;
    waitingCount = 0;
}

void EventQueue::push(uint8_t type, int32_t offset, float value1, float value2, float manual) {
    pending = true;
    const int32_t next = (writeIndex + 1) % kCapacity;
    if (countdowns[next] >= 0) return;  // full: the newest event is lost
    // A negative offset cannot come from a well-behaved host; it is taken as "now". One past
    // the block is brought into the block when that block is rendered and its length known.
    const int64_t wanted = offset < 0 ? 0 : offset;
    int64_t countdown = wanted - pendingSpan;
    if (countdown < 0) countdown = -countdown;
    if (countdown > 0x3fffffff) countdown = 0x3fffffff;
    countdowns[writeIndex] = static_cast<int32_t>(countdown);
    types[writeIndex] = type;
    firstValues[writeIndex] = value1;
    secondValues[writeIndex] = value2;
    manuals[writeIndex] = manual;
    pendingSpan += countdown;
    ++waitingCount;
    writeIndex = next;
}

bool EventQueue::pop(QueuedEvent& event) {
    if (!pending) return false;
    int32_t& countdown = countdowns[readIndex];
    if (countdown < 0) {
        pending = false;
        pendingSpan = 0;
        return false;
    }
    --countdown;
    --pendingSpan;
    if (countdown >= 0) return false;
    // The span counted this sample for the event just delivered; the next one counts from here.
    ++pendingSpan;
    event.countdown = countdown;
    event.type = types[readIndex];
    event.value1 = firstValues[readIndex];
    event.value2 = secondValues[readIndex];
    event.manual = manuals[readIndex];
    readIndex = (readIndex + 1) % kCapacity;
    --waitingCount;
    return true;
}

void EventQueue::skip(int32_t samples) {
    if (!pending || samples <= 0) return;
    int32_t& countdown = countdowns[readIndex];
    if (countdown < 0) {
        pending = false;
        pendingSpan = 0;
        return;
    }
    countdown -= samples;
    pendingSpan -= samples;
}

void EventQueue::dueWithin(int32_t lastFrame) {
    if (!pending || pendingSpan <= lastFrame) return;
    if (lastFrame < 0) lastFrame = 0;
    // Walk the waiting events from the oldest: each falls due at the sum of the countdowns up to
    // it; the first past the last frame is moved onto it, and every one after it falls due with it.
    int64_t due = 0;
    for (int32_t i = readIndex, n = 0; n < waitingCount; i = (i + 1) % kCapacity, ++n) {
        int32_t& countdown = countdowns[i];
        if (countdown < 0) break;
        if (due + countdown > lastFrame) countdown = static_cast<int32_t>(lastFrame - due);
        due += countdown;
    }
    pendingSpan = due;
}
