#include "kivsql/token.h"

namespace kivsql {

std::string_view Token::content() const { return source; }
std::string Token::value() const { return std::string(source); }
std::string_view spelling(TokenKind) { return {}; }
std::string describe(const Token& token) { return std::string(token.source); }

}  // namespace kivsql
