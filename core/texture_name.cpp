/*
 * Parses a texture file name from its back: the last six characters hold the underscore, the kind
 * letter and the extension, and what stands before them is the name. One matcher answers both
 * yes-or-no questions, told apart by the kind letters it is given. Extraction tests the length
 * alone, not the pattern.
 */
#include "core/texture_name.h"

#include "platform/errors.h"

namespace core::TextureUtil {
namespace {

constexpr std::size_t kEndingLength = 6;  // "_T.png"

char FoldToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsLetter(char c) {
  const char lower = FoldToLower(c);
  return lower >= 'a' && lower <= 'z';
}

bool IsNameCharacter(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// The name is a letter, any number of name characters, '_', one of kinds, and ".png".
bool MatchesTexturePattern(std::string_view fileName, std::string_view kinds) {
  // The shortest match has seven characters: "a_T.png" passes, "_T.png" stops here. This also
  // keeps front() and the subtraction below off names too short for them.
  if (fileName.size() < 1 + kEndingLength || !IsLetter(fileName.front())) return false;
  const std::string_view ending = fileName.substr(fileName.size() - kEndingLength);
  if (ending[0] != '_' || kinds.find(FoldToLower(ending[1])) == std::string_view::npos)
    return false;
  for (std::size_t i = 2; i < kEndingLength; ++i)
    if (FoldToLower(ending[i]) != ".png"[i - 2]) return false;
  for (std::size_t i = 1; i < fileName.size() - kEndingLength; ++i)
    if (!IsNameCharacter(fileName[i])) return false;
  return true;
}

}  // namespace

bool IsTextureFileName(std::string_view fileName) { return MatchesTexturePattern(fileName, "td"); }

bool IsDecalTextureName(std::string_view fileName) { return MatchesTexturePattern(fileName, "d"); }

std::string ExtractTextureName(std::string_view fileName) {
  if (fileName.size() < kEndingLength)
    throw platform::ArgumentException("The texture file name \"" + std::string(fileName) +
                                      "\" is shorter than its ending \"_T.png\".");
  // For "wall_1_T.png", 12 characters long, the first 6 are kept and become "WALL_1".
  std::string name(fileName.substr(0, fileName.size() - kEndingLength));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace core::TextureUtil
