// Keyword lookup on words packed into machine words: shared by keyword_from_word and the tokenizer.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kivsql/keyword.h"

namespace kivsql::detail {

// A word of at most 24 bytes, upper-cased, packed little-endian into three
// machine words with zeros past its end; its length sits in the top byte of
// the last word, which no keyword reaches. Two words are equal exactly when
// their packed forms are, so a lookup compares three integers instead of
// walking characters, and hashes them in a few multiplications.
struct PackedWord {
  std::uint64_t w0 = 0;
  std::uint64_t w1 = 0;
  std::uint64_t w2 = 0;

  friend constexpr bool operator==(const PackedWord&, const PackedWord&) = default;
};

inline constexpr std::array kKeywordSpellings{std::string_view{},
#define KIVSQL_KEYWORD_SPELLING(name, spelling) std::string_view{spelling},
                                              KIVSQL_KEYWORDS(KIVSQL_KEYWORD_SPELLING)
#undef KIVSQL_KEYWORD_SPELLING
};

inline constexpr std::size_t kLongestKeyword = [] {
  std::size_t longest = 0;
  for (std::string_view s : kKeywordSpellings) longest = s.size() > longest ? s.size() : longest;
  return longest;
}();

// Packing reads bytes in little-endian order.
static_assert(std::endian::native == std::endian::little);

// Only words this long are packed: the length byte must stay clear of the text.
static_assert(kLongestKeyword <= 23);

constexpr std::uint64_t length_tag(std::size_t length) {
  return static_cast<std::uint64_t>(length) << 56;
}

// Packs `word` as it is spelled (the keyword spellings are upper case).
constexpr PackedWord pack_spelling(std::string_view word) {
  std::uint64_t w[3] = {0, 0, 0};
  for (std::size_t i = 0; i < word.size(); ++i)
    w[i / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i])) << (8 * (i % 8));
  return PackedWord{w[0], w[1], w[2] | length_tag(word.size())};
}

// Slots of the hash table: indexes into kKeywordSpellings, 0 for empty. At
// most an eighth full, so a word that is no keyword (most names) nearly
// always meets an empty slot at once; a taken slot costs it a mispredicted
// branch and a second probe, which measured dearer than the table's 8 KiB.
inline constexpr std::size_t kKeywordSlotBits = 12;
inline constexpr std::size_t kKeywordSlots = std::size_t{1} << kKeywordSlotBits;
static_assert(kKeywordSpellings.size() * 8 < kKeywordSlots);

constexpr std::size_t keyword_slot(const PackedWord& word) {
  const std::uint64_t mixed = word.w0 ^ (word.w1 * 0x9E3779B97F4A7C15ull) ^ word.w2;
  return static_cast<std::size_t>((mixed * 0xD6E8FEB86659FD93ull) >> (64 - kKeywordSlotBits));
}

inline constexpr std::array<PackedWord, kKeywordSpellings.size()> kPackedKeywords = [] {
  std::array<PackedWord, kKeywordSpellings.size()> packed{};
  for (std::size_t i = 1; i < kKeywordSpellings.size(); ++i)
    packed[i] = pack_spelling(kKeywordSpellings[i]);
  return packed;
}();

inline constexpr std::array<std::uint16_t, kKeywordSlots> kKeywordTable = [] {
  std::array<std::uint16_t, kKeywordSlots> table{};
  for (std::size_t i = 1; i < kKeywordSpellings.size(); ++i) {
    std::size_t slot = keyword_slot(kPackedKeywords[i]);
    while (table[slot] != 0) slot = (slot + 1) & (kKeywordSlots - 1);
    table[slot] = static_cast<std::uint16_t>(i);
  }
  return table;
}();

// The keyword packed as `word`, or NotAKeyword.
//
// Whether a word is a keyword is a coin toss to the branch predictor, so the
// first probe decides without a branch on it: an empty slot holds index 0,
// whose packed form (all zeros) equals no word. The loop goes on only past
// another keyword's slot, which is rare.
inline Keyword keyword_from_packed(const PackedWord& word) {
  std::size_t slot = keyword_slot(word);
  for (;;) {
    const std::uint16_t index = kKeywordTable[slot];
    const PackedWord& key = kPackedKeywords[index];
    const bool equal = ((key.w0 ^ word.w0) | (key.w1 ^ word.w1) | (key.w2 ^ word.w2)) == 0;
    if (equal || index == 0) [[likely]]
      return static_cast<Keyword>(equal ? index : 0);
    slot = (slot + 1) & (kKeywordSlots - 1);
  }
}

// Upper-cases the ASCII letters among eight bytes at once and leaves every
// other byte as it is, non-ASCII bytes included.
constexpr std::uint64_t upper_ascii(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low7 = bytes & (0x7F * kOnes);
  // Per byte, the top bit of low7 + k is set when low7 >= 0x80 - k; no byte
  // carries into the next, as low7 + k stays below 0x100.
  const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = from_a & ~past_z & ~bytes & (0x80 * kOnes);
  return bytes - (lower >> 2);  // 0x80 >> 2 is the case bit 0x20
}

}  // namespace kivsql::detail
