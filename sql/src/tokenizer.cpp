#include "kivsql/tokenizer.h"

namespace kivsql {

std::expected<std::vector<Token>, TokenizeError> tokenize(std::string_view text, const Dialect&) {
  Token eof;
  eof.source = text.substr(text.size());
  return std::vector<Token>{eof};
}

}  // namespace kivsql
