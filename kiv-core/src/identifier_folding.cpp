#include "kiv_core/identifier_folding.h"

namespace kiv_core {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string fold_identifier(std::string_view text, bool quoted, IdentifierFolding folding) {
  switch (folding) {
    case IdentifierFolding::LowerUnquoted: return quoted ? std::string(text) : ascii_lower(text);
    case IdentifierFolding::UpperUnquoted: return quoted ? std::string(text) : ascii_upper(text);
    case IdentifierFolding::CaseInsensitive: return ascii_lower(text);
    case IdentifierFolding::Exact: return std::string(text);
  }
  return std::string(text);
}

}  // namespace kiv_core
