// One tick of the fade that switches an effect's wet level in or out.
#pragma once

// Rising towards target while the switch is on, falling towards 0 while it is off. The step comes
// before the test, so a ramp ends on the first value at or past its end, and the level is not
// clamped; a level that already stands past the end takes no further step, so that a fade started
// again and again can never walk the level away from its target. Gives false when the ramp ends.
inline bool rampTowards(float& level, bool on, float target, float step) {
    if (on) {
        if (!(level > target)) level += step;
        return !(level >= target);
    }
    if (!(level < 0.0f)) level -= step;
    return !(level <= 0.0f);
}
