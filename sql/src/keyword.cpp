// Keyword lookup through a compile-time hash table, and the reserved-word sets.

#include "kivsql/keyword.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keyword_lookup.h"

namespace kivsql {

// Packs the word byte by byte: this path serves callers outside the
// tokenizer, which packs the words it reads with whole-word loads.
Keyword keyword_from_word(std::string_view word) {
  if (word.empty() || word.size() > detail::kLongestKeyword) return Keyword::NotAKeyword;
  std::array<unsigned char, 24> bytes{};
  std::memcpy(bytes.data(), word.data(), word.size());
  std::uint64_t w[3];
  std::memcpy(w, bytes.data(), sizeof w);
  return detail::keyword_from_packed(
      detail::PackedWord{detail::upper_ascii(w[0]), detail::upper_ascii(w[1]),
                         detail::upper_ascii(w[2]) | detail::length_tag(word.size())});
}

std::string_view keyword_spelling(Keyword keyword) {
  auto index = static_cast<std::size_t>(keyword);
  return index < detail::kKeywordSpellings.size() ? detail::kKeywordSpellings[index]
                                                  : std::string_view{};
}

namespace {

// Words that start or continue a clause, an operator or a CASE branch: after
// an expression they end it, so none of them can be an alias written without AS.
bool clause_keyword(Keyword k) {
  switch (k) {
    case Keyword::Select:
    case Keyword::From:
    case Keyword::Where:
    case Keyword::Group:
    case Keyword::Having:
    case Keyword::Order:
    case Keyword::Limit:
    case Keyword::Offset:
    case Keyword::Fetch:
    case Keyword::Union:
    case Keyword::Intersect:
    case Keyword::Except:
    case Keyword::Window:
    case Keyword::Qualify:
    case Keyword::Into:
    case Keyword::On:
    case Keyword::Using:
    case Keyword::Join:
    case Keyword::With:
    case Keyword::And:
    case Keyword::Or:
    case Keyword::Is:
    case Keyword::In:
    case Keyword::Like:
    case Keyword::Ilike:
    case Keyword::Between:
    case Keyword::Then:
    case Keyword::Else:
    case Keyword::End:
    case Keyword::When:
    case Keyword::As:
    case Keyword::Set:
    case Keyword::Returning:
    case Keyword::Escape: return true;
    default: return false;
  }
}

}  // namespace

// Reserved words, one test for each place where a name may stand. Quoted words
// are always names; these tests are for unquoted keywords only.

bool reserved_for_expression(Keyword k) {
  switch (k) {
    case Keyword::Select:
    case Keyword::From:
    case Keyword::Where:
    case Keyword::Group:
    case Keyword::Having:
    case Keyword::Order:
    case Keyword::Limit:
    case Keyword::Union:
    case Keyword::Intersect:
    case Keyword::Except:
    case Keyword::On:
    case Keyword::Join:
    case Keyword::And:
    case Keyword::Or:
    case Keyword::Is:
    case Keyword::In:
    case Keyword::Between:
    case Keyword::Like:
    case Keyword::Ilike:
    case Keyword::Then:
    case Keyword::Else:
    case Keyword::End:
    case Keyword::When:
    case Keyword::As:
    case Keyword::With:
    case Keyword::Distinct:
    case Keyword::Into:
    case Keyword::Qualify:
    case Keyword::Window: return true;
    default: return false;
  }
}

bool reserved_for_column_alias(Keyword k) {
  if (clause_keyword(k)) return true;
  switch (k) {
    case Keyword::Inner:
    case Keyword::Left:
    case Keyword::Right:
    case Keyword::Full:
    case Keyword::Cross:
    case Keyword::Natural:
    case Keyword::Outer:
    case Keyword::Not:
    case Keyword::Sort:
    case Keyword::Cluster:
    case Keyword::Distribute:
    case Keyword::Lateral:
    case Keyword::Values:
    case Keyword::Minus:
    case Keyword::Similar:
    case Keyword::Regexp:
    case Keyword::Rlike:
    case Keyword::Glob:
    case Keyword::Div:
    case Keyword::Xor:
    case Keyword::Collate:
    case Keyword::Settings:
    case Keyword::Format: return true;
    default: return false;
  }
}

bool reserved_for_table_alias(Keyword k) {
  if (reserved_for_column_alias(k)) return true;
  switch (k) {
    case Keyword::Semi:
    case Keyword::Anti:
    case Keyword::Apply:
    case Keyword::Final:
    case Keyword::Sample:
    case Keyword::Tablesample:
    case Keyword::Pivot:
    case Keyword::Unpivot:
    case Keyword::For:
    case Keyword::Partition:
    case Keyword::Asof:
    case Keyword::Global:
    case Keyword::StraightJoin: return true;
    default: return false;
  }
}

}  // namespace kivsql
