// twx9-math-accuracy: the organ's own sine, cosine, arctangent and power measured against the
// correctly rounded result, over every float argument the organ can pass them.
//
// The reference is the host's double libm rounded to float. Where that double lies so close to a
// float rounding boundary that its own last-bit error could tip the rounding, the long double
// function decides; a case still too close to call is counted as unresolved. A run over all
// arguments takes some minutes per function; --stride N tries every Nth argument only.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dsp/organ_math.h"

namespace {

float floatOfBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
uint32_t bitsOfFloat(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Floats in the order of their values, -0 and +0 apart by one step so that a wrong sign of zero
// counts as an error.
int64_t orderedKey(float f) {
    const uint32_t b = bitsOfFloat(f);
    return (b >> 31) ? -static_cast<int64_t>(b & 0x7fffffffu) - 1 : static_cast<int64_t>(b);
}

// The spacing of floats at the magnitude of v.
long double floatUlp(long double v) {
    v = std::fabs(v);
    if (v < 0x1p-126L) return 0x1p-149L;
    int e = 0;
    std::frexp(v, &e);  // v = m * 2^e with m in [0.5, 1)
    return std::ldexp(1.0L, e - 24);
}

// How far, in units of the reference's own precision, v lies from the nearest point halfway
// between two floats.
bool nearBoundary(long double v, long double precision) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) return false;
    const long double below = (static_cast<long double>(f) + std::nextafter(f, -INFINITY)) / 2;
    const long double above = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
    const long double margin = 4 * precision * std::fabs(v) + 0x1p-1100L;
    return std::fabs(v - below) <= margin || std::fabs(v - above) <= margin;
}

struct Stats {
    uint64_t tried = 0, correct = 0, oneOff = 0, worse = 0, unresolved = 0;
    long double maxError = 0;  // in ulps of the correctly rounded result
    int64_t maxDistance = 0;
    float worstA = 0, worstB = 0, worstOurs = 0, worstReference = 0;
    uint64_t checksum = 1469598103934665603ull;  // FNV-1a of the results' bits, in argument order

    void merge(const Stats& o) {
        tried += o.tried;
        correct += o.correct;
        oneOff += o.oneOff;
        worse += o.worse;
        unresolved += o.unresolved;
        if (o.maxError > maxError || (std::isnan(o.maxError) && !std::isnan(maxError))) {
            maxError = o.maxError;
            worstA = o.worstA;
            worstB = o.worstB;
            worstOurs = o.worstOurs;
            worstReference = o.worstReference;
        }
        if (o.maxDistance > maxDistance) maxDistance = o.maxDistance;
    }
};

struct Function {
    const char* name;
    float (*ours)(float, float);
    double (*reference)(double, double);
    long double (*precise)(long double, long double);
};

void measureOne(Stats& s, const Function& fn, float a, float b) {
    const float ours = fn.ours(a, b);
    const uint32_t ob = bitsOfFloat(ours);
    for (int i = 0; i < 4; ++i) s.checksum = (s.checksum ^ ((ob >> (8 * i)) & 0xffu)) * 1099511628211ull;
    ++s.tried;
    long double exact = fn.reference(a, b);
    if (nearBoundary(exact, 0x1p-53L)) {
        exact = fn.precise(a, b);
        if (nearBoundary(exact, 0x1p-63L)) ++s.unresolved;
    }
    const float rounded = static_cast<float>(exact);
    int64_t distance;
    long double error;
    if (std::isnan(rounded) || std::isnan(ours)) {
        distance = (std::isnan(rounded) && std::isnan(ours)) ? 0 : INT64_MAX / 2;
        error = distance ? INFINITY : 0;
    } else if (std::isinf(rounded) || std::isinf(ours)) {
        distance = (ours == rounded) ? 0 : INT64_MAX / 2;
        error = distance ? INFINITY : 0;
    } else {
        distance = std::llabs(orderedKey(ours) - orderedKey(rounded));
        error = std::fabs(static_cast<long double>(ours) - exact) / floatUlp(rounded);
        if (distance == 0) error = std::fabs(static_cast<long double>(rounded) - exact) / floatUlp(rounded);
    }
    if (distance == 0) ++s.correct;
    else if (distance == 1) ++s.oneOff;
    else ++s.worse;
    if (distance > s.maxDistance) s.maxDistance = distance;
    if (error > s.maxError) {
        s.maxError = error;
        s.worstA = a;
        s.worstB = b;
        s.worstOurs = ours;
        s.worstReference = rounded;
    }
}

// Every float whose bits run from first to last (both included) at the given stride, with both
// signs, spread over the threads.
Stats measureRange(const Function& fn, uint32_t first, uint32_t last, uint64_t stride,
                   bool bothSigns, float fixedBase, int threads) {
    const uint64_t count = (static_cast<uint64_t>(last) - first) / stride + 1;
    std::vector<Stats> parts(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const uint64_t from = count * t / threads, to = count * (t + 1) / threads;
            for (uint64_t i = from; i < to; ++i) {
                const uint32_t bits = static_cast<uint32_t>(first + i * stride);
                for (int sign = 0; sign < (bothSigns ? 2 : 1); ++sign) {
                    const float x = floatOfBits(bits | (sign ? 0x80000000u : 0u));
                    if (std::isnan(fixedBase)) measureOne(parts[t], fn, x, 0.0f);
                    else measureOne(parts[t], fn, fixedBase, x);
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    Stats total;
    for (const Stats& p : parts) total.merge(p);
    // The checksum of each part depends on where the range was cut; fold them in a fixed order.
    total.checksum = 1469598103934665603ull;
    for (const Stats& p : parts) total.checksum = (total.checksum ^ p.checksum) * 1099511628211ull;
    return total;
}

void report(const char* name, const char* range, const Stats& s) {
    std::printf("%-5s %-44s args %12" PRIu64 "  max error %.4Lf ulp  correctly rounded %.7f %%\n",
                name, range, s.tried, s.maxError,
                100.0 * static_cast<double>(s.correct) / static_cast<double>(s.tried));
    std::printf("      farthest from the correctly rounded: %" PRId64 " ulp (1 ulp: %" PRIu64
                " args, more: %" PRIu64 ")  unresolved %" PRIu64 "\n",
                s.maxDistance, s.oneOff, s.worse, s.unresolved);
    std::printf("      worst: (%a, %a) gives %a, correctly rounded %a   results checksum %016" PRIx64
                "\n",
                s.worstA, s.worstB, s.worstOurs, s.worstReference, s.checksum);
    std::fflush(stdout);
}

float sinOfArg(float x, float) { return sinOf(x); }
float cosOfArg(float x, float) { return cosOf(x); }
float atanOfArg(float x, float) { return atanOf(x); }
double sinRef(double x, double) { return std::sin(x); }
double cosRef(double x, double) { return std::cos(x); }
double atanRef(double x, double) { return std::atan(x); }
long double sinPrecise(long double x, long double) { return sinl(x); }
long double cosPrecise(long double x, long double) { return cosl(x); }
long double atanPrecise(long double x, long double) { return atanl(x); }
double powRef(double a, double b) { return std::pow(a, b); }
long double powPrecise(long double a, long double b) { return powl(a, b); }

int usage() {
    std::fprintf(stderr,
                 "usage: twx9-math-accuracy [--stride N] [--threads N] [--only sin|cos|atan|pow]\n"
                 "  Every float argument in the organ's range, or every Nth with --stride.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t stride = 1;
    int threads = 1;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stride" && i + 1 < argc) stride = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else return usage();
    }
    if (stride < 1 || threads < 1 || threads > 64) return usage();
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    const float none = NAN;

    // Sine and cosine: the exact reduction holds to 2^23, far above anything the organ passes.
    const Function sine{"sin", sinOfArg, sinRef, sinPrecise};
    const Function cosine{"cos", cosOfArg, cosRef, cosPrecise};
    if (wanted("sin"))
        report("sin", "every float |x| <= 2^23", measureRange(sine, 0, 0x4b000000u, stride, true, none, threads));
    if (wanted("cos"))
        report("cos", "every float |x| <= 2^23", measureRange(cosine, 0, 0x4b000000u, stride, true, none, threads));

    // Arctangent: the valve passes signals times drive factors, so any finite float.
    const Function arctangent{"atan", atanOfArg, atanRef, atanPrecise};
    if (wanted("atan"))
        report("atan", "every finite float",
               measureRange(arctangent, 0, 0x7f7fffffu, stride, true, none, threads));

    // Power: the voice's release takes 0.95^(1/s) for s = rate / 44100 below 1, so every
    // exponent from 1 up; then other bases against a spread of exponents.
    const Function power{"pow", [](float a, float b) { return powOf(a, b); }, powRef, powPrecise};
    if (wanted("pow")) {
        report("pow", "0.95^y, every float y >= 1",
               measureRange(power, 0x3f800000u, 0x7f7fffffu, stride, false, 0.95f, threads));
        Stats others;
        // Every 2^20th positive float as base (subnormals to the largest), every 2^16th float of
        // either sign as exponent.
        for (uint32_t b = 1; b < 0x7f800000u; b += 1u << 20) {
            const Stats one = measureRange(power, 0, 0x7f7fffffu, (1ull << 16) * stride, true,
                                           floatOfBits(b), threads);
            others.merge(one);
            others.checksum = (others.checksum ^ one.checksum) * 1099511628211ull;
        }
        report("pow", "x^y, 2040 bases x > 0, 65280 y each", others);
    }
    return 0;
}
