// Placeholder chain until the effects land: the mono sum, passed by with the master volume.
#include "effects/signal_chain.h"

SignalChain::SignalChain(const ParameterValues& p) : params(p) {}
SignalChain::~SignalChain() = default;
void SignalChain::createDelayLines() {}
void SignalChain::setSampleRate(float) {}
void SignalChain::applyParameter(int, float) {}
void SignalChain::suspend() {}
void SignalChain::resetRuntimeState() { mono = 0.0f; }

SignalChain::Output SignalChain::processFrame(float upper, float lower, float pedal, int) {
    mono = ((lower + upper) + 0.0001f) + pedal;
    const float out = mono * params[10];
    return {out, out};
}
