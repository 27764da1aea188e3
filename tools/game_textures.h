// Benchmark folders that look like a game's own textures: tiled bricks and planks, ground made
// of a repeated patch, metal panels with rivets, foliage and grates cut out with fully
// transparent holes, soft-edged decals (the few "_D" files), smoke and glow sprites, and small
// flat icons. Each surface keeps to a few tones, so the folder occupies only some thousands of
// the clustering's colour bins, and a few percent of the pixels are semi-transparent: the
// anti-aliased rims, the decals' soft edges and the sprites. Sides are powers of two from 4 to
// 4096.
#pragma once

#include <vector>

#include "tools/procedural.h"

namespace procedural {

// The textures of a folder of about the given million pixels, in the order they are painted.
std::vector<TextureSpec> GameFolder(double megapixels, Random& random);

}  // namespace procedural
