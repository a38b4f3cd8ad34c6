#include "kivsql/keyword.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kivsql {
namespace {

constexpr std::array kSpellings{
    std::string_view{},
#define KIVSQL_KEYWORD_SPELLING(name, spelling) std::string_view{spelling},
    KIVSQL_KEYWORDS(KIVSQL_KEYWORD_SPELLING)
#undef KIVSQL_KEYWORD_SPELLING
};

constexpr std::size_t kLongestKeyword = [] {
  std::size_t longest = 0;
  for (std::string_view s : kSpellings) longest = s.size() > longest ? s.size() : longest;
  return longest;
}();

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the upper-cased bytes.
constexpr std::uint32_t hash_upper(std::string_view word) {
  std::uint32_t h = 2166136261u;
  for (char c : word) h = (h ^ static_cast<unsigned char>(upper(c))) * 16777619u;
  return h;
}

// Open addressing with linear probing; slots hold an index into kSpellings
// (0 = empty). Built at compile time, at most half full.
constexpr std::size_t kSlots = 1024;
static_assert(kSpellings.size() * 2 < kSlots);

constexpr std::array<std::uint16_t, kSlots> kTable = [] {
  std::array<std::uint16_t, kSlots> table{};
  for (std::size_t i = 1; i < kSpellings.size(); ++i) {
    std::size_t slot = hash_upper(kSpellings[i]) & (kSlots - 1);
    while (table[slot] != 0) slot = (slot + 1) & (kSlots - 1);
    table[slot] = static_cast<std::uint16_t>(i);
  }
  return table;
}();

bool equals_upper(std::string_view word, std::string_view spelling) {
  if (word.size() != spelling.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (upper(word[i]) != spelling[i]) return false;
  return true;
}

}  // namespace

Keyword keyword_from_word(std::string_view word) {
  if (word.empty() || word.size() > kLongestKeyword) return Keyword::NotAKeyword;
  std::size_t slot = hash_upper(word) & (kSlots - 1);
  while (std::uint16_t index = kTable[slot]) {
    if (equals_upper(word, kSpellings[index])) return static_cast<Keyword>(index);
    slot = (slot + 1) & (kSlots - 1);
  }
  return Keyword::NotAKeyword;
}

std::string_view keyword_spelling(Keyword keyword) {
  auto index = static_cast<std::size_t>(keyword);
  return index < kSpellings.size() ? kSpellings[index] : std::string_view{};
}

}  // namespace kivsql
