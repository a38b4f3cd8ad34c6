#include "kivsql/keyword.h"

namespace kivsql {

Keyword keyword_from_word(std::string_view) { return Keyword::NotAKeyword; }
std::string_view keyword_spelling(Keyword) { return {}; }

}  // namespace kivsql
