#pragma once

#include <span>

#include "kivsql/location.h"
#include "kivsql/token.h"

namespace kiv_core {

// The right parenthesis that closes the call starting at `start`, or null.
// Tokens before `start` are skipped; the first balanced "(...)" from there on
// ends the call. A ')' with nothing open fails. Comments and strings are single
// tokens, so parentheses inside them never count.
const kivsql::Token* find_call_end(std::span<const kivsql::Token> tokens, kivsql::Location start);

}  // namespace kiv_core
