/*
 * Checks BiquadResponse::levelAt for a peaking case at its centre, expecting 6.0 within 1e-4.
 */
#include "biquadresponse.h"
#include "responseaxis.h"

#include <gtest/gtest.h>

TEST(BiquadResponse, PeakingAtCentre)
{
    EXPECT_NEAR(BiquadResponse::levelAt(1, 1000, 1.0, 6.0, 0.0, 1000), 6.0, 1e-4);
}
