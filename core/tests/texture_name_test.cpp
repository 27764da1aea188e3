/*
 * Runs a table of file names through the functions that select a texture file, recognise a decal
 * and extract the texture name. A selected name starts with a letter from a to z, goes on with
 * letters, digits or underscores and ends in _T.png or _D.png, in capitals or not. The part before
 * that ending, in capitals, is the texture name.
 */
#include "core/texture_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace core {
namespace {

struct NameCase {
  const char* fileName;
  bool selected;
  bool decal;
  const char* textureName;  // for selected names only
};

class TextureFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TextureFileNames, SelectionDecalAndName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(TextureUtil::IsTextureFileName(c.fileName), c.selected);
  EXPECT_EQ(TextureUtil::IsDecalTextureName(c.fileName), c.decal);
  // The others carry an empty textureName that is not compared.
  if (c.selected) {
    EXPECT_EQ(TextureUtil::ExtractTextureName(c.fileName), c.textureName);
  }
}

// The last ending decides: x_d_T.png is no decal and gives X_D. One underscore goes with the
// ending, so z__D.png gives Z_.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureFileNames,
    ::testing::Values(
        NameCase{"a_T.png", true, false, "A"},
        NameCase{"Stone_Wall_d.PNG", true, true, "STONE_WALL"},
        NameCase{"x_d_T.png", true, false, "X_D"}, NameCase{"x_t_D.png", true, true, "X_T"},
        NameCase{"Wall9_b_t.PnG", true, false, "WALL9_B"}, NameCase{"z__D.png", true, true, "Z_"},
        NameCase{"Zz09_D.png", true, true, "ZZ09"}, NameCase{"1a_T.png", false, false, ""},
        NameCase{"_a_T.png", false, false, ""}, NameCase{"a-b_T.png", false, false, ""},
        NameCase{"a b_T.png", false, false, ""}, NameCase{"a_X.png", false, false, ""},
        NameCase{"a.png", false, false, ""}, NameCase{"_T.png", false, false, ""},
        NameCase{"_D.png", false, false, ""}, NameCase{"a_T.png.bak", false, false, ""},
        NameCase{"a_D.png.bak", false, false, ""}, NameCase{"a_T.jpg", false, false, ""},
        NameCase{"a_T.pnx", false, false, ""}, NameCase{"a_D.pn_", false, false, ""},
        NameCase{"a_Tpng", false, false, ""}, NameCase{"a_T.png ", false, false, ""},
        NameCase{" a_T.png", false, false, ""}, NameCase{"a_T.png\n", false, false, ""},
        NameCase{"a_TT.png", false, false, ""},
        // Only a to z fold: letters outside them never match, not even the Kelvin sign that
        // Unicode folds to k, nor a letter with an accent.
        NameCase{"\xE2\x84\xAA_T.png", false, false, ""},
        NameCase{"\xC3\xA9t\xC3\xA9_T.png", false, false, ""},
        NameCase{"a\xC3\xA9_D.png", false, false, ""}));

TEST(TextureFileNames, LongestNameKeepsAllButTheEnding) {
  // With the six characters of _D.png this makes 1 + 248 + 6 = 255, the usual limit for a file
  // name on Linux.
  const std::string name = "q" + std::string(248, '_');
  EXPECT_TRUE(TextureUtil::IsTextureFileName(name + "_D.png"));
  EXPECT_EQ(TextureUtil::ExtractTextureName(name + "_D.png"), "Q" + std::string(248, '_'));
}

TEST(TextureFileNames, NameShorterThanItsEndingIsRefused) {
  // The name has 5 characters and an ending has 6, so cutting would leave a length of -1.
  EXPECT_THROW(TextureUtil::ExtractTextureName("T.png"), platform::ArgumentException);
}

}  // namespace
}  // namespace core
