/*
 * Pins the quantizer's starting values, the precision of its luma coefficients and the 16-bit key
 * layout it selects from its transparency state.
 */
#include "quantizer/pnn_quantizer.h"

#include <gtest/gtest.h>

namespace quantizer {
namespace {

TEST(PnnQuantizerStateTest, NewQuantizerHoldsTheDefaults) {
  const PnnQuantizer quantizer;
  EXPECT_EQ(quantizer.RedWeight, 0.299);
  EXPECT_EQ(quantizer.GreenWeight, 0.587);
  EXPECT_EQ(quantizer.BlueWeight, 0.114);
  EXPECT_EQ(quantizer.AlphaWeight, 0.3333);
  EXPECT_EQ(quantizer.MixRatio, 0.5);
  EXPECT_EQ(quantizer.Proportion, 1.0);
  EXPECT_EQ(quantizer.TransparentPixelIndex, -1);
  EXPECT_EQ(quantizer.AlphaThreshold, 15);
  EXPECT_TRUE(quantizer.DitherEnabled);
  EXPECT_FALSE(quantizer.HasSemiTransparency);
  EXPECT_EQ(quantizer.TransparentColor, 0x00FFFFFFu);
  EXPECT_EQ(quantizer.Cache.RecordCount(), 0u);
  EXPECT_EQ(quantizer.Cache.NearestCount(), 0u);
}

// The coefficients are single precision while the default weights are doubles, so 0.587 widens to
// 0.5870000123977661 and differs from GreenWeight's default.
TEST(PnnQuantizerStateTest, LumaRowWidensFromSinglePrecision) {
  const auto& luma = PnnQuantizer::YuvCoefficients[0];
  EXPECT_EQ(static_cast<double>(luma[0]), 0.29899999499320984);
  EXPECT_EQ(static_cast<double>(luma[1]), 0.5870000123977661);
  EXPECT_EQ(static_cast<double>(luma[2]), 0.11400000005960464);
  EXPECT_NE(static_cast<double>(luma[1]), 0.587);
}

TEST(PnnQuantizerStateTest, ColorIndexFollowsTheImageSeenSoFar) {
  PnnQuantizer quantizer;
  // Red 0x12, green 0x34 and blue 0x56 shrink to 2, 13 and 10, and 2 << 11 | 13 << 5 | 10 is
  // 0x11AA.
  EXPECT_EQ(quantizer.GetColorIndex(0xFF123456), 0x11AA);  // RGB565
  quantizer.TransparentPixelIndex = 0;
  EXPECT_EQ(quantizer.GetColorIndex(0xFF123456), 0x88CA);  // ARGB1555
  // TransparentPixelIndex is still 0 here, so this also shows that semi-transparency takes
  // precedence over a transparent pixel.
  quantizer.HasSemiTransparency = true;
  EXPECT_EQ(quantizer.GetColorIndex(0xFF123456), 0xF135);  // ARGB4444
}

}  // namespace
}  // namespace quantizer
