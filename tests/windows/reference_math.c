/* Deterministic stand-ins for the C library's sin, cos, atan and pow (float and double), built
 * from IEEE + - * / and sqrt alone, so that every build linked with them computes the same bits.
 * scripts/test-windows.sh links both plug-in builds with them for one extra render, which shows
 * that the Linux and Windows builds differ by their math libraries and by nothing else. Never
 * part of a product. */
#include <stdint.h>

static const double kHalfPi = 1.57079632679489661923;
static const double kLn2 = 0.69314718055994530942;

static int isFinite(double x) { return x == x && x - x == 0.0; }

/* x = n * pi/2 + r with |r| <= pi/4; pi/2 in two parts so that r keeps its precision. */
static double reduce(double x, int* quadrant) {
    const double k = x / kHalfPi;
    const int64_t n = (int64_t)(k >= 0 ? k + 0.5 : k - 0.5);
    *quadrant = (int)(n & 3);
    return (x - (double)n * 1.57079632673412561417e+00) - (double)n * 6.07710050650619224932e-11;
}

static double sinSeries(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int i = 1; i < 12; ++i) {
        term *= -x2 / ((2.0 * i) * (2.0 * i + 1.0));
        sum += term;
    }
    return sum;
}

static double cosSeries(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i < 12; ++i) {
        term *= -x2 / ((2.0 * i - 1.0) * (2.0 * i));
        sum += term;
    }
    return sum;
}

static double referenceSin(double x) {
    if (!isFinite(x) || x > 1e9 || x < -1e9) return 0.0;
    int q;
    const double r = reduce(x, &q);
    return q == 0 ? sinSeries(r) : q == 1 ? cosSeries(r) : q == 2 ? -sinSeries(r) : -cosSeries(r);
}

static double referenceCos(double x) {
    if (!isFinite(x) || x > 1e9 || x < -1e9) return 1.0;
    int q;
    const double r = reduce(x, &q);
    return q == 0 ? cosSeries(r) : q == 1 ? -sinSeries(r) : q == 2 ? -cosSeries(r) : sinSeries(r);
}

static double referenceAtan(double x) {
    if (x != x) return x;
    const int negative = x < 0;
    if (negative) x = -x;
    if (x - x != 0.0) return negative ? -kHalfPi : kHalfPi;
    const int inverted = x > 1.0;
    if (inverted) x = 1.0 / x;
    /* atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), three times, then the series converges fast. */
    for (int k = 0; k < 3; ++k) x = x / (1.0 + __builtin_sqrt(1.0 + x * x));
    const double x2 = x * x;
    double power = x, sum = x;
    for (int i = 1; i < 30; ++i) {
        power *= -x2;
        sum += power / (2.0 * i + 1.0);
    }
    sum *= 8.0;
    if (inverted) sum = kHalfPi - sum;
    return negative ? -sum : sum;
}

static double referenceLog(double x) {
    int exponent = 0;
    while (x > 2.0) { x /= 2.0; ++exponent; }
    while (x < 1.0) { x *= 2.0; --exponent; }
    const double z = (x - 1.0) / (x + 1.0), z2 = z * z;
    double power = z, sum = z;
    for (int i = 1; i < 40; ++i) {
        power *= z2;
        sum += power / (2.0 * i + 1.0);
    }
    return 2.0 * sum + exponent * kLn2;
}

static double referenceExp(double x) {
    if (x > 700.0) return 1e308 * 10.0;
    if (x < -700.0) return 0.0;
    const double k = x / kLn2;
    int64_t n = (int64_t)(k >= 0 ? k + 0.5 : k - 0.5);
    const double r = x - (double)n * kLn2;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i < 25; ++i) {
        term *= r / i;
        sum += term;
    }
    for (; n > 0; --n) sum *= 2.0;
    for (; n < 0; ++n) sum /= 2.0;
    return sum;
}

static double referencePow(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    if (base == 0.0) return 0.0;
    if (base < 0.0 || !isFinite(base) || !isFinite(exponent)) return (base - base) / (base - base);
    return referenceExp(exponent * referenceLog(base));
}

float sinf(float x) { return (float)referenceSin(x); }
float cosf(float x) { return (float)referenceCos(x); }
void sincosf(float x, float* s, float* c) {
    *s = (float)referenceSin(x);
    *c = (float)referenceCos(x);
}
float atanf(float x) { return (float)referenceAtan(x); }
float powf(float base, float exponent) { return (float)referencePow(base, exponent); }
double sin(double x) { return referenceSin(x); }
double cos(double x) { return referenceCos(x); }
double atan(double x) { return referenceAtan(x); }
double pow(double base, double exponent) { return referencePow(base, exponent); }
void sincos(double x, double* s, double* c) {
    *s = referenceSin(x);
    *c = referenceCos(x);
}
