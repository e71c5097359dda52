/*
 * Turns a PEQ band's type, centre frequency, q and boost into six biquad coefficients at the fixed
 * 96 kHz rate, and evaluates the section's complex response on the unit circle. levelAt chains the
 * steps: coefficients, then response at phi = frequency / sampleRate, then levelDb, which turns
 * the magnitude into dB and adds the band's gain. Callers drawing many bands can compute z^-1 and
 * z^-2 once per frequency and use the three-argument response.
 */
#include "common/forms/biquadresponse.h"

#include <cmath>
#include <limits>

namespace
{
// Rounds to single precision; values beyond the float range become
// infinite instead of overflowing the conversion.
float toSingle(double v)
{
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (v > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (v < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}
} // namespace

BiquadCoefficients BiquadResponse::coefficients(int filterType, double fc, double q, double boost)
{
    // w0 is the normalised angular frequency: fc = 24000 gives w0 = pi/2, so cs = 0 and sn = 1. A
    // is the square root of the linear boost, so a 6 dB boost gives A of about 1.413.
    const double w0 = twoPi * fc / sampleRate;
    const double cs = std::cos(w0);
    const double sn = std::sin(w0);
    const double A = std::pow(10.0, boost / 40.0);

    double alpha = 0.0;
    // Casting to unsigned sends negative codes to the default case, which leaves alpha at 0.
    switch (static_cast<unsigned>(filterType)) {
    case 1:
    case 4:
    case 5:
        alpha = sn / (2.0 * q);
        break;
    case 2:
    case 3:
        alpha = (sn / 2.0) * std::sqrt((A + 1.0 / A) * (1.0 / q - 1.0) + 2.0);
        break;
    // Types 6 to 9 divide by fixed constants in place of 2*q, so q has no effect on them.
    case 6:
    case 7:
        alpha = sn / 1.414213562373095;
        break;
    case 8:
    case 9:
        alpha = sn / 1.1547005383792517;
        break;
    default:
        break;
    }

    // An unknown type returns these defaults: a0 = 1 over an all-zero numerator.
    BiquadCoefficients c;
    const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;
    switch (static_cast<unsigned>(filterType)) {
    // With boost 0, A = 1 and the numerator equals the denominator, so the band is flat at 0 dB
    // before gain.
    case 1:
        c.a0 = 1.0 + alpha / A;
        c.a1 = -2.0 * cs;
        c.a2 = 1.0 - alpha / A;
        c.b0 = 1.0 + alpha * A;
        c.b1 = -2.0 * cs;
        c.b2 = 1.0 - alpha * A;
        break;
    case 2:
        c.a0 = (A + 1.0) + (A - 1.0) * cs + sqrtA2alpha;
        c.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        c.a2 = (A + 1.0) + (A - 1.0) * cs - sqrtA2alpha;
        c.b0 = A * ((A + 1.0) - (A - 1.0) * cs + sqrtA2alpha);
        c.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        c.b2 = A * ((A + 1.0) - (A - 1.0) * cs - sqrtA2alpha);
        break;
    case 3:
        c.a0 = (A + 1.0) - (A - 1.0) * cs + sqrtA2alpha;
        c.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        c.a2 = (A + 1.0) - (A - 1.0) * cs - sqrtA2alpha;
        c.b0 = A * ((A + 1.0) + (A - 1.0) * cs + sqrtA2alpha);
        c.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        c.b2 = A * ((A + 1.0) + (A - 1.0) * cs - sqrtA2alpha);
        break;
    case 4:
    case 6:
    case 8:
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cs;
        c.a2 = 1.0 - alpha;
        c.b0 = (1.0 - cs) / 2.0;
        c.b1 = 1.0 - cs;
        c.b2 = (1.0 - cs) / 2.0;
        break;
    case 5:
    case 7:
    case 9:
        c.a0 = 1.0 + alpha;
        c.a1 = -2.0 * cs;
        c.a2 = 1.0 - alpha;
        c.b0 = (1.0 + cs) / 2.0;
        c.b1 = -(1.0 + cs);
        c.b2 = (1.0 + cs) / 2.0;
        break;
    default:
        break;
    }
    return c;
}

std::complex<double> BiquadResponse::response(const BiquadCoefficients& c, double phi)
{
    const double w = twoPi * phi;
    const std::complex<double> z1(std::cos(-w), std::sin(-w));
    const std::complex<double> z2(std::cos(-2.0 * w), std::sin(-2.0 * w));
    return response(c, z1, z2);
}

std::complex<double> BiquadResponse::response(const BiquadCoefficients& c, const std::complex<double>& z1,
                                              const std::complex<double>& z2)
{
    // Both polynomials are divided by a0, so the coefficients need not be normalised beforehand.
    const std::complex<double> n = c.b0 / c.a0 + (c.b1 / c.a0) * z1 + (c.b2 / c.a0) * z2;
    const std::complex<double> d = 1.0 + (c.a1 / c.a0) * z1 + (c.a2 / c.a0) * z2;
    return n / d;
}

float BiquadResponse::levelDb(const std::complex<double>& h, double gain)
{
    float m = toSingle(std::abs(h));
    // The floor limits the lowest level to 20*log10(1e-5) = -100 dB plus gain. A NaN magnitude
    // fails the comparison and passes straight through.
    if (m < magnitudeFloor)
        m = magnitudeFloor;
    return toSingle(20.0 * std::log10(static_cast<double>(m)) + gain);
}

float BiquadResponse::levelAt(int filterType, double fc, double q, double boost, double gain, double frequency)
{
    return levelDb(response(coefficients(filterType, fc, q, boost), frequency / sampleRate), gain);
}
