// What the organ tells its binding, so that the host hears what changed inside the organ.
#pragma once

#include <cstdint>

// Implemented by each binding (VST 2.4, CLAP, LV2). The organ calls these from the thread the
// change happened on: the interface thread for the editor's edits and the host's own requests,
// the audio thread (inside render) for what MIDI changed. A binding records what it must pass on
// later; it never calls back into the organ from inside these.
class OrganListener {
public:
    virtual ~OrganListener() = default;
    // A parameter (0..65) the editor or a MIDI message changed, with its new value: the host must
    // record it (automation) and move its controls. Never called for a value the host set.
    virtual void parameterChanged(int32_t index, float value) = 0;
    // A drag of the editor on a parameter begins or ends.
    virtual void gestureBegan(int32_t index) = 0;
    virtual void gestureEnded(int32_t index) = 0;
    // The current program changed (by the host, the editor, MIDI or a loaded state); every value
    // may have changed with it.
    virtual void programChanged(int32_t program) = 0;
    // Every parameter value and program name may have changed (a loaded state, a renamed
    // program): a host reads them all again.
    virtual void allValuesChanged() = 0;
};

// Implemented by the editor: the notifications it draws from, as the organ has always sent them
// (a parameter index, or a pseudo-parameter for lamps, program, split learning). From any thread.
class OrganView {
public:
    virtual ~OrganView() = default;
    virtual void setParameter(int32_t index, float value) = 0;
};
