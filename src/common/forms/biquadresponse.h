#pragma once

#include <complex>

// Coefficients of one second-order section, in the order a0, a1, a2, b0,
// b1, b2 (denominator first).
struct BiquadCoefficients
{
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
};

// The magnitude response of one PEQ band, computed as a single biquad at the
// fixed sample rate of the response views (the Audio EQ Cookbook's peaking,
// shelf, low-pass and high-pass sections).
class BiquadResponse
{
public:
    static constexpr double sampleRate = 96000.0;
    static constexpr double twoPi = 6.283185307179586;
    // Magnitudes below this floor are raised to it before the logarithm.
    static constexpr float magnitudeFloor = 1e-5f;

    // Coefficients of a band of the given PEQ filter-type code (1 to 9);
    // any other code gives a section of zero magnitude. For the shelves q is
    // the slope S; the pass filters ignore boost, types 6 to 9 also q.
    static BiquadCoefficients coefficients(int filterType, double fc, double q, double boost);

    // H(z) at z = e^(j*2*pi*phi), phi being frequency / sampleRate.
    static std::complex<double> response(const BiquadCoefficients& c, double phi);

    // The same with z^-1 and z^-2 given, for callers that evaluate many
    // sections at the same frequencies.
    static std::complex<double> response(const BiquadCoefficients& c, const std::complex<double>& z1,
                                         const std::complex<double>& z2);

    // The curve level in dB for a magnitude: |h| rounded to single
    // precision, raised to the floor, 20*log10 plus gain, rounded to single
    // precision. Non-finite in, non-finite out.
    static float levelDb(const std::complex<double>& h, double gain);

    // Level in dB of a band at a frequency in Hz (coefficients, response and
    // levelDb in one call).
    static float levelAt(int filterType, double fc, double q, double boost, double gain, double frequency);
};
