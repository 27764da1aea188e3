// The parts of a 32-bit ARGB colour by the short names that the quantizer's stages use.
#pragma once

#include "platform/imaging.h"

namespace quantizer {

using platform::AlphaOf;
using platform::BlueOf;
using platform::Color;
using platform::GreenOf;
using platform::RedOf;

}  // namespace quantizer
