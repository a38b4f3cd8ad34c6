// Expressions: a precedence-climbing parser over prefix forms and infix and
// postfix operators. Flat chains (a + b + c ...) are built by a loop, so only
// real nesting recurses.

#include "parser_internal.h"

namespace kivsql::detail {

namespace {

// x IS [NOT] [NFC | ...] NORMALIZED: PostgreSQL's test of a string's Unicode
// normal form, which DuckDB reads too.
bool has_normalized_test(const Dialect& dialect) {
  return dialect.id == DialectId::PostgreSql || dialect.id == DialectId::DuckDb ||
         dialect.id == DialectId::Generic;
}

std::optional<BinaryOperator> comparison_operator(TokenKind kind) {
  switch (kind) {
    case TokenKind::Eq: return BinaryOperator::Eq;
    case TokenKind::DoubleEq: return BinaryOperator::DoubleEq;
    case TokenKind::NotEq:
    case TokenKind::BangEq: return BinaryOperator::NotEq;
    case TokenKind::Lt: return BinaryOperator::Lt;
    case TokenKind::LtEq: return BinaryOperator::LtEq;
    case TokenKind::Gt: return BinaryOperator::Gt;
    case TokenKind::GtEq: return BinaryOperator::GtEq;
    case TokenKind::Spaceship: return BinaryOperator::Spaceship;
    default: return std::nullopt;
  }
}

// Operators at the bitwise level, as far as the token alone decides.
std::optional<BinaryOperator> bitwise_operator(TokenKind kind, const Dialect& d) {
  switch (kind) {
    case TokenKind::Concat: return BinaryOperator::StringConcat;
    case TokenKind::Pipe: return BinaryOperator::BitwiseOr;
    case TokenKind::Ampersand: return BinaryOperator::BitwiseAnd;
    case TokenKind::ShiftLeft: return BinaryOperator::ShiftLeft;
    case TokenKind::ShiftRight: return BinaryOperator::ShiftRight;
    case TokenKind::Arrow:
      if (d.json_arrow_operators) return BinaryOperator::Arrow;
      break;
    case TokenKind::LongArrow:
      if (d.json_arrow_operators) return BinaryOperator::LongArrow;
      break;
    default: break;
  }
  if (!d.postgres_operators) return std::nullopt;
  switch (kind) {
    case TokenKind::Hash: return BinaryOperator::HashXor;
    case TokenKind::DoubleAmpersand: return BinaryOperator::Overlap;
    case TokenKind::Tilde: return BinaryOperator::RegexMatch;
    case TokenKind::TildeStar: return BinaryOperator::RegexIMatch;
    case TokenKind::BangTilde: return BinaryOperator::RegexNotMatch;
    case TokenKind::BangTildeStar: return BinaryOperator::RegexNotIMatch;
    case TokenKind::DoubleTilde: return BinaryOperator::LikeMatch;
    case TokenKind::DoubleTildeStar: return BinaryOperator::ILikeMatch;
    case TokenKind::BangDoubleTilde: return BinaryOperator::NotLikeMatch;
    case TokenKind::BangDoubleTildeStar: return BinaryOperator::NotILikeMatch;
    case TokenKind::HashArrow: return BinaryOperator::HashArrow;
    case TokenKind::HashLongArrow: return BinaryOperator::HashLongArrow;
    case TokenKind::HashMinus: return BinaryOperator::HashMinus;
    case TokenKind::AtArrow: return BinaryOperator::AtArrow;
    case TokenKind::ArrowAt: return BinaryOperator::ArrowAt;
    case TokenKind::AtAt: return BinaryOperator::AtAt;
    case TokenKind::AtQuestion: return BinaryOperator::AtQuestion;
    case TokenKind::QuestionAmpersand: return BinaryOperator::QuestionAnd;
    case TokenKind::QuestionPipe: return BinaryOperator::QuestionPipe;
    default: return std::nullopt;
  }
}

bool is_like_keyword(const Token& t) {
  return t.is(Keyword::Like) || t.is(Keyword::Ilike) || t.is(Keyword::Similar) ||
         t.is(Keyword::Regexp) || t.is(Keyword::Rlike) || t.is(Keyword::Glob);
}

// Words that take special parsing in prefix position when followed by "(".
bool is_niladic_function(Keyword k) {
  switch (k) {
    case Keyword::CurrentDate:
    case Keyword::CurrentTime:
    case Keyword::CurrentTimestamp:
    case Keyword::CurrentUser:
    case Keyword::SessionUser:
    case Keyword::SystemUser:
    case Keyword::Localtime:
    case Keyword::Localtimestamp: return true;
    default: return false;
  }
}

}  // namespace

Expr Parser::parse_expr() { return parse_subexpr(kPrecLowest); }

Expr Parser::parse_subexpr(int precedence) {
  DepthGuard guard(*this);
  Expr left = parse_prefix();
  while (true) {
    const int next = next_precedence();
    if (next <= precedence) break;
    parse_infix(left, next);
  }
  return left;
}

void Parser::parse_infix(Expr& left, int precedence) {
  if (std::optional<BinaryOperator> op = plain_binary_operator()) {
    advance();
    combine_binary(left, *op, precedence);
    return;
  }
  left = parse_other_infix(std::move(left), precedence);
}

// The operator of a plain binary operation at the current token: one that
// takes an operand on either side and nothing more (not a quantified
// comparison, IS, IN, a custom operator and so on).
std::optional<BinaryOperator> Parser::plain_binary_operator() const {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Plus: return BinaryOperator::Plus;
    case TokenKind::Minus: return BinaryOperator::Minus;
    case TokenKind::Star: return BinaryOperator::Multiply;
    case TokenKind::Slash: return BinaryOperator::Divide;
    case TokenKind::Percent: return BinaryOperator::Modulo;
    case TokenKind::Word:
      switch (t.keyword) {
        case Keyword::Or: return BinaryOperator::Or;
        case Keyword::And: return BinaryOperator::And;
        default: return std::nullopt;
      }
    default: break;
  }
  std::optional<BinaryOperator> op = comparison_operator(t.kind);
  // = ANY (...), < ALL (...): quantified comparisons.
  if (op && (at(Keyword::Any, 1) || at(Keyword::Some, 1) || at(Keyword::All, 1)) &&
      at(TokenKind::LParen, 2))
    return std::nullopt;
  return op;
}

// left op right, built where `left` stands: the operands move once, into
// their boxes, and the right one is read straight into its box.
void Parser::combine_binary(Expr& left, BinaryOperator op, int precedence) {
  Box<Expr> lhs = Box<Expr>::make(std::move(left));
  Box<Expr> rhs = Box<Expr>::from_result([&] { return parse_subexpr(precedence); });
  left.node.emplace<BinaryOp>(std::move(lhs), op, std::move(rhs), std::string());
}

int Parser::next_precedence() const {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Word:
      if (t.quote != QuoteStyle::None) return kPrecLowest;
      switch (t.keyword) {
        case Keyword::Or: return kPrecOr;
        case Keyword::Xor: return dialect_.xor_operator ? kPrecXor : kPrecLowest;
        case Keyword::And: return kPrecAnd;
        case Keyword::Not: {
          const Token& n = peek(1);
          if (n.is(Keyword::In) || n.is(Keyword::Between) || n.is(Keyword::Like) ||
              n.is(Keyword::Ilike) || n.is(Keyword::Similar) ||
              ((n.is(Keyword::Regexp) || n.is(Keyword::Rlike)) && dialect_.regexp_operator) ||
              (n.is(Keyword::Glob) && dialect_.glob_operator))
            return kPrecCompare;
          return kPrecLowest;
        }
        case Keyword::Is:
        case Keyword::In:
        case Keyword::Between:
        case Keyword::Like:
        case Keyword::Ilike: return kPrecCompare;
        // (s1, e1) OVERLAPS (s2, e2): a row follows; elsewhere it may be an alias.
        case Keyword::Overlaps:
          return at(TokenKind::LParen, 1) || at(Keyword::Row, 1) ? kPrecCompare : kPrecLowest;
        // SUBSTRING(x SIMILAR pattern ESCAPE e) has SIMILAR without TO.
        case Keyword::Similar: return at(Keyword::To, 1) ? kPrecCompare : kPrecLowest;
        case Keyword::Regexp:
        case Keyword::Rlike: return dialect_.regexp_operator ? kPrecCompare : kPrecLowest;
        case Keyword::Glob: return dialect_.glob_operator ? kPrecCompare : kPrecLowest;
        case Keyword::Div: return dialect_.div_operator ? kPrecMultiply : kPrecLowest;
        case Keyword::Collate: return kPrecPostfix;
        case Keyword::At:
          return peek(1).is(Keyword::Time) && peek(2).is(Keyword::Zone) ? kPrecPostfix
                                                                        : kPrecLowest;
        case Keyword::Operator:
          return dialect_.free_form_operators && at(TokenKind::LParen, 1) ? kPrecBitwise
                                                                          : kPrecLowest;
        default: return kPrecLowest;
      }
    case TokenKind::Plus:
    case TokenKind::Minus: return kPrecAdd;
    case TokenKind::Star:
    case TokenKind::Slash:
    case TokenKind::Percent: return kPrecMultiply;
    case TokenKind::DoubleSlash:
      return dialect_.double_slash_operator ? kPrecMultiply : kPrecLowest;
    case TokenKind::Caret: return dialect_.caret_is_exponent ? kPrecExponent : kPrecBitwise;
    case TokenKind::DoubleColon: return dialect_.double_colon_cast ? kPrecPostfix : kPrecLowest;
    case TokenKind::LBracket:
    case TokenKind::Period: return kPrecPostfix;
    case TokenKind::Colon: return at_json_key(1) ? kPrecPostfix : kPrecLowest;
    case TokenKind::Operator: return kPrecBitwise;
    case TokenKind::Placeholder:
      // PostgreSQL's key-exists operator lexes as a `?` placeholder; elsewhere
      // a `?` after an operand ends the expression.
      return dialect_.id == DialectId::PostgreSql && t.source == "?" ? kPrecBitwise : kPrecLowest;
    default: break;
  }
  if (comparison_operator(t.kind)) return kPrecCompare;
  if (bitwise_operator(t.kind, dialect_)) return kPrecBitwise;
  return kPrecLowest;
}

Expr Parser::parse_other_infix(Expr&& left, int precedence) {
  const Token& t = advance();
  auto binary = [&](BinaryOperator op) {
    Expr right = parse_subexpr(precedence);
    return Expr(BinaryOp{std::move(left), op, std::move(right), {}});
  };
  switch (t.kind) {
    case TokenKind::Plus: return binary(BinaryOperator::Plus);
    case TokenKind::Minus: return binary(BinaryOperator::Minus);
    case TokenKind::Star: return binary(BinaryOperator::Multiply);
    case TokenKind::Slash: return binary(BinaryOperator::Divide);
    case TokenKind::Percent: return binary(BinaryOperator::Modulo);
    case TokenKind::DoubleSlash: return binary(BinaryOperator::DoubleSlash);
    case TokenKind::Caret:
      return binary(dialect_.caret_is_exponent ? BinaryOperator::Exponent
                                               : BinaryOperator::BitwiseXor);
    case TokenKind::DoubleColon: {
      Cast cast;
      cast.kind = CastKind::DoubleColon;
      cast.expr = std::move(left);
      cast.type = parse_data_type();
      return cast;
    }
    case TokenKind::LBracket: return parse_subscript(std::move(left));
    case TokenKind::Colon: {
      JsonAccess access{std::move(left), ident_from(advance())};
      return access;
    }
    case TokenKind::Placeholder: return binary(BinaryOperator::Question);
    case TokenKind::Operator: {
      Expr right = parse_subexpr(precedence);
      return BinaryOp{std::move(left), BinaryOperator::Custom, std::move(right),
                      std::string(t.source)};
    }
    case TokenKind::Period: {
      // (x).*: every field of a composite value.
      if (accept(TokenKind::Star)) {
        QualifiedWildcard all;
        all.expr = std::move(left);
        return all;
      }
      if (!at(TokenKind::Word)) fail_expected("a field name after '.'");
      FieldAccess access{std::move(left), parse_ident()};
      return access;
    }
    case TokenKind::Word: break;
    default: {
      if (auto op = comparison_operator(t.kind)) {
        if ((at(Keyword::Any) || at(Keyword::Some) || at(Keyword::All)) &&
            at(TokenKind::LParen, 1)) {
          QuantifiedComparison q;
          q.left = std::move(left);
          q.op = *op;
          const Token& quantifier = advance();
          q.quantifier = quantifier.is(Keyword::All)    ? Quantifier::All
                         : quantifier.is(Keyword::Some) ? Quantifier::Some
                                                        : Quantifier::Any;
          expect(TokenKind::LParen);
          if (at_query_start()) {
            q.right = Expr(Subquery{parse_query()});
          } else {
            q.right = parse_expr();
          }
          expect(TokenKind::RParen);
          return q;
        }
        return binary(*op);
      }
      if (auto op = bitwise_operator(t.kind, dialect_)) return binary(*op);
      fail_expected_at("an operator", t);
    }
  }
  switch (t.keyword) {
    case Keyword::Or: return binary(BinaryOperator::Or);
    case Keyword::And: return binary(BinaryOperator::And);
    case Keyword::Xor: return binary(BinaryOperator::Xor);
    case Keyword::Div: return binary(BinaryOperator::IntegerDivide);
    case Keyword::Operator: {
      std::string op = parse_qualified_operator();
      Expr right = parse_subexpr(precedence);
      return BinaryOp{std::move(left), BinaryOperator::Custom, std::move(right), std::move(op)};
    }
    case Keyword::Overlaps: return binary(BinaryOperator::Overlaps);
    case Keyword::Is: return parse_is(std::move(left));
    case Keyword::Not: return parse_negatable(std::move(left), true);
    case Keyword::Collate: {
      Collate collate{std::move(left), parse_object_name()};
      return collate;
    }
    case Keyword::At: {
      expect(Keyword::Time);
      expect(Keyword::Zone);
      Expr zone = parse_subexpr(kPrecPostfix);
      return AtTimeZone{std::move(left), std::move(zone)};
    }
    default:
      --pos_;  // IN, BETWEEN and the LIKE family read their own keyword
      return parse_negatable(std::move(left), false);
  }
}

Expr Parser::parse_is(Expr left) {
  const bool negated = accept(Keyword::Not);
  if (dialect_.sql_json_xml && (at(Keyword::Json) || at_word("DOCUMENT")))
    return parse_is_json_or_document(std::move(left), negated);
  if (accept(Keyword::Distinct)) {
    expect(Keyword::From);
    Expr right = parse_subexpr(kPrecCompare);
    return IsDistinctFrom{std::move(left), std::move(right), negated};
  }
  IsCheck check;
  check.expr = std::move(left);
  check.negated = negated;
  if (accept(Keyword::Null))
    check.test = IsTest::Null;
  else if (accept(Keyword::True))
    check.test = IsTest::True;
  else if (accept(Keyword::False))
    check.test = IsTest::False;
  else if (accept(Keyword::Unknown))
    check.test = IsTest::Unknown;
  else if (has_normalized_test(dialect_) && parse_normalized_test(check))
    check.test = IsTest::Normalized;
  else
    fail_expected("NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM after IS");
  return check;
}

// [NFC | NFD | NFKC | NFKD] NORMALIZED, after IS [NOT]; false when neither is next.
bool Parser::parse_normalized_test(IsCheck& check) {
  static constexpr std::pair<std::string_view, NormalForm> kForms[] = {
      {"NFC", NormalForm::Nfc},
      {"NFD", NormalForm::Nfd},
      {"NFKC", NormalForm::Nfkc},
      {"NFKD", NormalForm::Nfkd},
  };
  for (const auto& [name, form] : kForms) {
    if (accept_word(name)) {
      check.form = form;
      if (!accept_word("NORMALIZED")) fail_expected("NORMALIZED after the normal form");
      return true;
    }
  }
  return accept_word("NORMALIZED");
}

Expr Parser::parse_negatable(Expr left, bool negated) {
  if (accept(Keyword::In)) return parse_in(std::move(left), negated);
  if (accept(Keyword::Between)) {
    Between between;
    between.expr = std::move(left);
    between.negated = negated;
    between.low = parse_subexpr(kPrecCompare);
    expect(Keyword::And);
    between.high = parse_subexpr(kPrecCompare);
    return between;
  }
  if (!is_like_keyword(peek())) fail_expected("IN, BETWEEN, LIKE, ILIKE or SIMILAR TO");
  Like like;
  const Token& k = advance();
  switch (k.keyword) {
    case Keyword::Like: like.kind = LikeKind::Like; break;
    case Keyword::Ilike: like.kind = LikeKind::ILike; break;
    case Keyword::Similar:
      expect(Keyword::To);
      like.kind = LikeKind::SimilarTo;
      break;
    case Keyword::Regexp: like.kind = LikeKind::Regexp; break;
    case Keyword::Rlike: like.kind = LikeKind::RLike; break;
    default: like.kind = LikeKind::Glob; break;
  }
  like.negated = negated;
  like.expr = std::move(left);
  like.pattern = parse_subexpr(kPrecCompare);
  if (accept(Keyword::Escape)) like.escape = parse_subexpr(kPrecCompare);
  return like;
}

Expr Parser::parse_in(Expr left, bool negated) {
  if (accept(Keyword::Unnest)) {
    expect(TokenKind::LParen);
    Expr array = parse_expr();
    expect(TokenKind::RParen);
    return InUnnest{std::move(left), std::move(array), negated};
  }
  expect(TokenKind::LParen);
  if (at_query_start()) {
    InSubquery in{std::move(left), parse_query(), negated};
    expect(TokenKind::RParen);
    return in;
  }
  std::vector<Expr> list = parse_expr_list();
  if (list.size() == 1 && list.front().is<Subquery>() && at_set_operator()) {
    Query query = parse_query_after(std::move(*list.front().as<Subquery>()->query));
    expect(TokenKind::RParen);
    return InSubquery{std::move(left), std::move(query), negated};
  }
  InList in{std::move(left), std::move(list), negated};
  expect(TokenKind::RParen);
  return in;
}

Expr Parser::parse_subscript(Expr left) {
  Subscript s;
  s.expr = std::move(left);
  if (!at(TokenKind::Colon) && !at(TokenKind::RBracket)) s.index = parse_expr();
  if (accept(TokenKind::Colon)) {
    s.slice = true;
    if (!at(TokenKind::Colon) && !at(TokenKind::RBracket)) s.upper = parse_expr();
    if (accept(TokenKind::Colon)) s.stride = parse_expr();
  } else if (!s.index) {
    fail_expected("an index");
  }
  expect(TokenKind::RBracket);
  return s;
}

std::vector<Expr> Parser::parse_expr_list() {
  std::vector<Expr> list;
  list.reserve(list_length_ahead());
  do list.push_back(parse_expr());
  while (accept(TokenKind::Comma));
  return list;
}

std::vector<Expr> Parser::parse_parenthesized_exprs() {
  expect(TokenKind::LParen);
  std::vector<Expr> list;
  if (!at(TokenKind::RParen)) list = parse_expr_list();
  expect(TokenKind::RParen);
  return list;
}

// --- Prefix forms ------------------------------------------------------------

Expr Parser::parse_prefix() {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Number: advance(); return make_number_value(t.source);
    case TokenKind::String:
      advance();
      skip_unicode_escape_clause(t);
      return parse_string_value(t);
    case TokenKind::Placeholder: {
      advance();
      Value v;
      v.kind = ValueKind::Placeholder;
      v.text = std::string(t.source);
      return v;
    }
    case TokenKind::Minus:
    case TokenKind::Plus:
    case TokenKind::Tilde: {
      advance();
      const UnaryOperator op = t.kind == TokenKind::Minus  ? UnaryOperator::Minus
                               : t.kind == TokenKind::Plus ? UnaryOperator::Plus
                                                           : UnaryOperator::BitwiseNot;
      Expr operand = parse_subexpr(kPrecUnary);
      return UnaryOp{op, std::move(operand)};
    }
    case TokenKind::Operator:
    case TokenKind::At:
    case TokenKind::AtAt:
    case TokenKind::Hash:
    case TokenKind::QuestionPipe:
      if (!dialect_.free_form_operators) fail_expected("an expression");
      advance();
      return parse_custom_prefix(std::string(t.source));
    case TokenKind::LParen: return parse_parenthesized_prefix();
    case TokenKind::LBracket: {
      advance();
      Array array;
      if (!at(TokenKind::RBracket)) array.elements = parse_expr_list();
      expect(TokenKind::RBracket);
      return array;
    }
    case TokenKind::LBrace:
      if (dialect_.map_literals) return parse_map_literal(false);
      fail_expected("an expression");
    case TokenKind::Word: return parse_word_prefix();
    default: fail_expected("an expression");
  }
}

Expr Parser::parse_parenthesized_prefix() {
  expect(TokenKind::LParen);
  if (at_query_start()) {
    Subquery sub{parse_query()};
    expect(TokenKind::RParen);
    return sub;
  }
  std::vector<Expr> items = parse_expr_list();
  if (items.size() == 1 && items.front().is<Subquery>() && at_set_operator()) {
    Subquery sub{parse_query_after(std::move(*items.front().as<Subquery>()->query))};
    expect(TokenKind::RParen);
    return sub;
  }
  expect(TokenKind::RParen);
  if (dialect_.lambda_functions && at(TokenKind::Arrow)) {
    std::vector<Ident> params;
    for (Expr& item : items) {
      Ident* id = item.as<Ident>();
      if (!id) fail_expected("lambda parameters");
      params.push_back(std::move(*id));
    }
    advance();
    return parse_lambda_body(std::move(params), true);
  }
  if (items.size() == 1) return Nested{std::move(items.front())};
  return Tuple{std::move(items)};
}

// A prefix operator by its text, `op`: @ x, |/ x. Like PostgreSQL, the
// operand takes every operator that binds tighter than a custom one, so
// @ -5 + 1 is @ (-5 + 1).
Expr Parser::parse_custom_prefix(std::string op) {
  Expr operand = parse_subexpr(kPrecBitwise);
  return CustomUnaryOp{std::move(op), std::move(operand)};
}

// (schema.op) after OPERATOR, as the text OPERATOR(schema.op).
std::string Parser::parse_qualified_operator() {
  expect(TokenKind::LParen);
  std::string text = "OPERATOR(";
  while (at(TokenKind::Word) && at(TokenKind::Period, 1)) {
    text += advance().source;
    text += advance().source;
  }
  text += parse_operator_symbol();
  expect(TokenKind::RParen);
  text += ')';
  return text;
}

// One operator token, as written: <, ~<~, ?.
std::string Parser::parse_operator_symbol() {
  // The punctuation kinds from Plus on all spell operators.
  const Token& op = peek();
  if (op.kind != TokenKind::Operator && op.kind < TokenKind::Plus &&
      !(op.kind == TokenKind::Placeholder && op.source == "?"))
    fail_expected("an operator");
  return std::string(advance().source);
}

// {k: v, ...}, after MAP when `map_keyword`.
Expr Parser::parse_map_literal(bool map_keyword) {
  expect(TokenKind::LBrace);
  MapLiteral map;
  map.map_keyword = map_keyword;
  if (!at(TokenKind::RBrace)) {
    do {
      MapEntry entry;
      entry.key = parse_expr();
      expect(TokenKind::Colon);
      entry.value = parse_expr();
      map.entries.push_back(std::move(entry));
    } while (accept(TokenKind::Comma));
  }
  expect(TokenKind::RBrace);
  return map;
}

// The key of v:key: a name, quoted or not.
bool Parser::at_json_key(std::size_t ahead) const {
  return dialect_.json_colon_access && at(TokenKind::Word, ahead);
}

Expr Parser::parse_lambda_body(std::vector<Ident> params, bool parenthesized) {
  Expr body = parse_expr();
  return Lambda{std::move(params), parenthesized, std::move(body)};
}

Value Parser::parse_string_value(const Token& t) const {
  Value v;
  v.kind = ValueKind::String;
  v.text = t.escaped ? t.value() : std::string(t.content());
  v.quote = t.string_quote;
  v.prefix = t.string_prefix;
  v.backslash_escapes = t.backslash_escapes;
  v.octal_escapes = t.octal_escapes;
  if (t.string_quote == StringQuote::Dollar) {
    // $tag$text$tag$: the tag sits between the first two dollars.
    const std::size_t end = t.source.find('$', 1);
    v.dollar_tag = std::string(t.source.substr(1, end - 1));
  } else if (t.string_quote == StringQuote::QDelimited) {
    v.q_open = t.source[2];  // q'[
  }
  return v;
}

// DATE '...', TIMESTAMP WITH TIME ZONE '...', JSON '...'
bool Parser::at_typed_string() const {
  const Token& t = peek();
  if (t.kind != TokenKind::Word || t.quote != QuoteStyle::None) return false;
  switch (t.keyword) {
    case Keyword::Date:
    case Keyword::Time:
    case Keyword::Timestamp:
    case Keyword::Timestamptz:
    case Keyword::Datetime:
    case Keyword::Json:
    case Keyword::Numeric:
    case Keyword::Decimal:
      if (at(TokenKind::String, 1)) return true;
      {
        // TIMESTAMP(3) WITH TIME ZONE '...': the zone after the precision.
        const std::size_t zone =
            at(TokenKind::LParen, 1) && at(TokenKind::Number, 2) && at(TokenKind::RParen, 3) ? 4
                                                                                             : 1;
        return (t.is(Keyword::Time) || t.is(Keyword::Timestamp)) &&
               (at(Keyword::With, zone) || at(Keyword::Without, zone)) &&
               at(Keyword::Time, zone + 1) && at(Keyword::Zone, zone + 2) &&
               at(TokenKind::String, zone + 3);
      }
    case Keyword::Double:
      // DOUBLE PRECISION '1.5'
      return dialect_.any_type_literals && at(Keyword::Precision, 1) && at(TokenKind::String, 2);
    case Keyword::Bit:
    case Keyword::Char:
    case Keyword::Character:
      // CHARACTER VARYING '...', CHAR VARYING(3) '...', BIT VARYING '...'
      return dialect_.any_type_literals && at(Keyword::Varying, 1) &&
             (at(TokenKind::String, 2) || (at(TokenKind::LParen, 2) && at(TokenKind::Number, 3) &&
                                           at(TokenKind::RParen, 4) && at(TokenKind::String, 5)));
    default: return at_word("BIGNUMERIC") && at(TokenKind::String, 1);
  }
}

// A name expression that can be read again as a type name: int4, pg_catalog.point, varchar(3).
bool Parser::names_a_type(const Expr& e) {
  if (e.is<Ident>() || e.is<CompoundIdentifier>()) return true;
  const Function* f = e.as<Function>();
  return f && f->has_positional_args() && f->args.duplicate == DuplicateTreatment::None &&
         f->args.null_treatment == NullTreatment::None && f->args.order_by.empty() &&
         !f->args.limit && f->within_group.empty() && !f->filter &&
         f->null_treatment == NullTreatment::None && !f->over;
}

// The type name from the current token on, then its string.
Expr Parser::parse_typed_string() {
  TypedString typed;
  typed.type = parse_data_type();
  if (!at(TokenKind::String)) fail_expected("a string after the type name");
  const Token& text = advance();
  skip_unicode_escape_clause(text);
  typed.value = parse_string_value(text);
  return typed;
}

// The UESCAPE 'c' after a U&'...' string: the tokenizer has read the
// string's escapes with it, and the string prints with the default escape.
void Parser::skip_unicode_escape_clause(const Token& string) {
  if (string.string_prefix == StringPrefix::Unicode && at_word("UESCAPE") &&
      at(TokenKind::String, 1))
    pos_ += 2;
}

Expr Parser::parse_word_prefix() {
  const Token& t = peek();
  if (t.quote == QuoteStyle::None) {
    const bool call = at(TokenKind::LParen, 1);
    if (call && dialect_.sql_json_xml && sql_json_xml_call_keyword(t.keyword))
      return parse_json_xml_call();
    switch (t.keyword) {
      case Keyword::True:
      case Keyword::False: advance(); return make_boolean_value(t.is(Keyword::True));
      case Keyword::Null: advance(); return make_null_value();
      case Keyword::Not: {
        advance();
        if (at(Keyword::Exists) && at(TokenKind::LParen, 1)) {
          advance();
          advance();
          Exists exists{parse_query(), true};
          expect(TokenKind::RParen);
          return exists;
        }
        Expr operand = parse_subexpr(kPrecNot);
        return UnaryOp{UnaryOperator::Not, std::move(operand)};
      }
      case Keyword::Exists:
        if (!call || !at_query_start(2)) break;  // else a call, as Spark's exists(arr, x -> ...)
        advance();
        advance();
        {
          Exists exists{parse_query(), false};
          expect(TokenKind::RParen);
          return exists;
        }
      case Keyword::Case: advance(); return parse_case();
      case Keyword::Cast:
        if (call) return parse_cast(CastKind::Cast);
        break;
      case Keyword::TryCast:
        if (call) return parse_cast(CastKind::TryCast);
        break;
      case Keyword::SafeCast:
        if (call) return parse_cast(CastKind::SafeCast);
        break;
      case Keyword::Extract:
        if (call) return parse_extract();
        break;
      case Keyword::Substring:
        if (call) return parse_substring();
        break;
      case Keyword::Trim:
        if (call) return parse_trim();
        break;
      case Keyword::Overlay:
        if (call) {
          Expr overlay;
          if (try_parse_overlay(overlay)) return overlay;
        }
        break;
      case Keyword::Position:
        if (call) {
          Expr position;
          if (try_parse_position(position)) return position;
        }
        break;
      case Keyword::Interval: {
        const Token& n = peek(1);
        // INTERVAL(2) '1 day': a typed literal with the type's precision.
        if (n.kind == TokenKind::LParen && dialect_.any_type_literals && at(TokenKind::Number, 2) &&
            at(TokenKind::RParen, 3) && at(TokenKind::String, 4))
          return parse_typed_string();
        if (n.kind == TokenKind::String || n.kind == TokenKind::Number ||
            n.kind == TokenKind::Minus || n.kind == TokenKind::LParen ||
            (n.kind == TokenKind::Word && !reserved_for_expression(n.keyword) &&
             !n.is(Keyword::As) && !n.is(Keyword::From)))
          return parse_interval();
        break;
      }
      case Keyword::Array:
        // BigQuery's typed array ARRAY<INT64>[...]; elsewhere `array < x` compares.
        if (at(TokenKind::Lt, 1) && dialect_.id == DialectId::BigQuery) {
          DepthGuard guard(*this);
          Box<DataType> type = parse_base_data_type();  // ARRAY<T>, without a [] suffix
          expect(TokenKind::LBracket);
          Array array;
          array.type = std::move(type);
          if (!at(TokenKind::RBracket)) array.elements = parse_expr_list();
          expect(TokenKind::RBracket);
          return array;
        }
        if (at(TokenKind::LBracket, 1)) {
          advance();
          advance();
          Array array;
          array.keyword = true;
          if (!at(TokenKind::RBracket)) array.elements = parse_expr_list();
          expect(TokenKind::RBracket);
          return array;
        }
        break;
      case Keyword::Map:
        if (at(TokenKind::LBrace, 1) && dialect_.map_literals) {
          advance();
          return parse_map_literal(true);
        }
        break;
      case Keyword::Operator:
        if (call && dialect_.free_form_operators) {
          advance();
          return parse_custom_prefix(parse_qualified_operator());
        }
        break;
      case Keyword::Prior:
        if (dialect_.connect_by && !call) {
          advance();
          Expr operand = parse_subexpr(kPrecUnary);
          return UnaryOp{UnaryOperator::Prior, std::move(operand)};
        }
        break;
      default: break;
    }
    if (at_typed_string()) return parse_typed_string();
    if (is_niladic_function(t.keyword) && !call) {
      advance();
      Function f;
      f.name.parts.push_back(ident_from(t));
      f.args.kind = FunctionArgsKind::None;
      f.span = t.span;
      return f;
    }
    if (reserved_for_expression(t.keyword) && !call) fail_expected("an expression");
  }
  if (dialect_.lambda_functions && at(TokenKind::Arrow, 1)) {
    std::vector<Ident> params{parse_ident()};
    advance();
    return parse_lambda_body(std::move(params), false);
  }
  const std::size_t start = pos_;
  Expr name = parse_name_expression();
  // PostgreSQL reads any type name before a string as a typed literal:
  // int4 '1', varchar(3) 'x', pg_catalog.point '(1,2)'. Nothing else lets a
  // string follow a name, so the name is read again, as a type.
  if (at(TokenKind::String) && dialect_.any_type_literals && names_a_type(name)) {
    pos_ = start;
    return parse_typed_string();
  }
  return name;
}

// A name: a column, a.b.c, or a call f(...) / schema.f(...).
Expr Parser::parse_name_expression() {
  const Token& first = peek();
  Ident name = parse_ident();
  // Most names are a lone column: no list for them.
  if (!at(TokenKind::Period) && !at(TokenKind::LParen)) return name;
  std::vector<Ident> parts;
  parts.push_back(std::move(name));
  while (at(TokenKind::Period) && at(TokenKind::Word, 1)) {
    advance();
    parts.push_back(parse_ident());
  }
  if (at(TokenKind::LParen)) return parse_function(ObjectName{std::move(parts)}, first);
  // t.* as a value, the whole row: (t.*)::text.
  if (at(TokenKind::Period) && at(TokenKind::Star, 1)) {
    pos_ += 2;
    return QualifiedWildcard{ObjectName{std::move(parts)}, {}};
  }
  if (parts.size() == 1) return std::move(parts.front());
  return CompoundIdentifier{std::move(parts)};
}

// --- Calls -------------------------------------------------------------------

Expr Parser::parse_function(ObjectName name, const Token& first) {
  Expr call;  // the call is built in place: a Function is most of an Expr
  Function& f = call.node.emplace<Function>();
  f.name = std::move(name);
  parse_function_args(f.args, &f.dialect_parts);
  // ClickHouse's parametric aggregates, quantile(0.5)(x): the first list holds parameters.
  if (dialect_.id == DialectId::ClickHouse && at(TokenKind::LParen)) {
    DialectCallParts parts;
    parts.parameters = std::move(f.args);
    f.dialect_parts = std::move(parts);
    f.args = parse_function_args();
  }
  if (accept_sequence({Keyword::Within, Keyword::Group})) {
    expect(TokenKind::LParen);
    expect(Keyword::Order);
    expect(Keyword::By);
    f.within_group = parse_order_by_list();
    expect(TokenKind::RParen);
  }
  if (at(Keyword::Filter) && at(TokenKind::LParen, 1)) {
    advance();
    advance();
    expect(Keyword::Where);
    f.filter = parse_expr();
    expect(TokenKind::RParen);
  }
  f.null_treatment = parse_null_treatment();
  if (accept(Keyword::Over)) f.over = parse_window_type();
  f.span = Span{first.span.start, previous().span.end};
  return call;
}

NullTreatment Parser::parse_null_treatment() {
  if (accept_sequence({Keyword::Ignore, Keyword::Nulls})) return NullTreatment::IgnoreNulls;
  if (accept_sequence({Keyword::Respect, Keyword::Nulls})) return NullTreatment::RespectNulls;
  return NullTreatment::None;
}

FunctionArgs Parser::parse_function_args(Box<DialectCallParts>* parts) {
  FunctionArgs args;
  parse_function_args(args, parts);
  return args;
}

void Parser::parse_function_args(FunctionArgs& args, Box<DialectCallParts>* parts) {
  expect(TokenKind::LParen);
  if (accept(TokenKind::RParen)) return;
  if (at_query_start()) {
    args.kind = FunctionArgsKind::Subquery;
    args.subquery = parse_query();
    expect(TokenKind::RParen);
    return;
  }
  if (accept(Keyword::Distinct))
    args.duplicate = DuplicateTreatment::Distinct;
  else if (accept(Keyword::All))
    args.duplicate = DuplicateTreatment::All;
  args.args.reserve(list_length_ahead());
  do parse_function_arg(args.args.emplace_back());
  while (accept(TokenKind::Comma));
  args.null_treatment = parse_null_treatment();
  if (accept_sequence({Keyword::Order, Keyword::By})) args.order_by = parse_order_by_list();
  if (accept(Keyword::Limit)) args.limit = parse_expr();
  // MySQL's GROUP_CONCAT(x SEPARATOR ', ') and CONVERT(x USING utf8mb4).
  if (dialect_.id == DialectId::MySql && parts) {
    DialectCallParts mysql;
    if (accept_word("SEPARATOR")) mysql.separator = parse_expr();
    if (accept(Keyword::Using)) mysql.charset = parse_object_name();
    if (mysql.separator || mysql.charset) *parts = std::move(mysql);
  }
  expect(TokenKind::RParen);
}

FunctionArg Parser::parse_function_arg() {
  FunctionArg arg;
  parse_function_arg(arg);
  return arg;
}

// Into an empty argument, in place in its list: an argument is large.
void Parser::parse_function_arg(FunctionArg& arg) {
  // PostgreSQL's f(VARIADIC arr), before a name too: f(VARIADIC a => arr).
  if (dialect_.free_form_operators && at(Keyword::Variadic) && !at(TokenKind::Comma, 1) &&
      !at(TokenKind::RParen, 1)) {
    advance();
    arg.variadic = true;
  }
  if (accept(TokenKind::Star)) {
    arg.kind = FunctionArgKind::Wildcard;
    return;
  }
  if (at_qualified_wildcard()) {
    arg.kind = FunctionArgKind::QualifiedWildcard;
    arg.qualifier = parse_wildcard_qualifier();
    return;
  }
  if (at(TokenKind::Word)) {
    if (at(TokenKind::FatArrow, 1)) {
      arg.name = parse_ident();
      advance();
      arg.op = ArgOperator::RightArrow;
    } else if (at(TokenKind::Assign, 1) && dialect_.named_arg_assign) {
      arg.name = parse_ident();
      advance();
      arg.op = ArgOperator::Assign;
    }
  }
  arg.expr = parse_expr();
  if (dialect_.struct_field_aliases && accept(Keyword::As)) arg.alias = parse_ident();
}

std::vector<FunctionArg> Parser::parse_table_function_args() {
  expect(TokenKind::LParen);
  std::vector<FunctionArg> args;
  if (!at(TokenKind::RParen)) {
    args.reserve(list_length_ahead());
    do parse_function_arg(args.emplace_back());
    while (accept(TokenKind::Comma));
  }
  expect(TokenKind::RParen);
  return args;
}

std::vector<OrderByExpr> Parser::parse_order_by_list() {
  std::vector<OrderByExpr> list;
  do list.push_back(parse_order_by_expr());
  while (accept(TokenKind::Comma));
  return list;
}

OrderByExpr Parser::parse_order_by_expr() {
  OrderByExpr item;
  item.expr = parse_expr();
  if (dialect_.order_by_using && accept(Keyword::Using))
    item.using_operator = parse_ordering_operator();
  if (accept(Keyword::Asc))
    item.asc = true;
  else if (accept(Keyword::Desc))
    item.asc = false;
  if (accept_sequence({Keyword::Nulls, Keyword::First}))
    item.nulls_first = true;
  else if (accept_sequence({Keyword::Nulls, Keyword::Last}))
    item.nulls_first = false;
  // ClickHouse's ORDER BY x WITH FILL, which fills the gaps in a sequence.
  if (dialect_.id == DialectId::ClickHouse && at(Keyword::With) && at_word("FILL", 1)) {
    pos_ += 2;
    item.with_fill = true;
  }
  return item;
}

WindowType Parser::parse_window_type() {
  WindowType window;
  if (!at(TokenKind::LParen)) {
    window.name = parse_ident();
    return window;
  }
  advance();
  window.spec = parse_window_spec();
  expect(TokenKind::RParen);
  return window;
}

WindowSpec Parser::parse_window_spec() {
  WindowSpec spec;
  if (at(TokenKind::Word) && !at(Keyword::Partition) && !at(Keyword::Order) && !at(Keyword::Rows) &&
      !at(Keyword::Range) && !at(Keyword::Groups))
    spec.base_window = parse_ident();
  if (accept_sequence({Keyword::Partition, Keyword::By})) spec.partition_by = parse_expr_list();
  if (accept_sequence({Keyword::Order, Keyword::By})) spec.order_by = parse_order_by_list();
  WindowFrameUnits units;
  if (accept(Keyword::Rows))
    units = WindowFrameUnits::Rows;
  else if (accept(Keyword::Range))
    units = WindowFrameUnits::Range;
  else if (accept(Keyword::Groups))
    units = WindowFrameUnits::Groups;
  else
    return spec;
  WindowFrame frame;
  frame.units = units;
  if (accept(Keyword::Between)) {
    frame.start = parse_frame_bound();
    expect(Keyword::And);
    frame.end = parse_frame_bound();
  } else {
    frame.start = parse_frame_bound();
  }
  if (dialect_.window_frame_exclusion && at(Keyword::Exclude))
    frame.exclusion = parse_frame_exclusion();
  spec.frame = std::move(frame);
  return spec;
}

WindowFrameBound Parser::parse_frame_bound() {
  WindowFrameBound bound;
  if (accept_sequence({Keyword::Current, Keyword::Row})) return bound;
  if (!accept(Keyword::Unbounded)) bound.offset = parse_subexpr(kPrecAnd);
  if (accept(Keyword::Preceding))
    bound.kind = WindowFrameBoundKind::Preceding;
  else if (accept(Keyword::Following))
    bound.kind = WindowFrameBoundKind::Following;
  else
    fail_expected("PRECEDING or FOLLOWING");
  return bound;
}

// --- Special forms -----------------------------------------------------------

Expr Parser::parse_case() {
  Case c;
  if (!at(Keyword::When)) c.operand = parse_expr();
  do {
    expect(Keyword::When);
    CaseWhen branch;
    branch.condition = parse_expr();
    expect(Keyword::Then);
    branch.result = parse_expr();
    c.branches.push_back(std::move(branch));
  } while (at(Keyword::When));
  if (accept(Keyword::Else)) c.else_result = parse_expr();
  expect(Keyword::End);
  return c;
}

Expr Parser::parse_cast(CastKind kind) {
  const Token& name = advance();
  expect(TokenKind::LParen);
  Cast cast;
  cast.kind = kind;
  cast.expr = parse_expr();
  // ClickHouse's CAST(x, 'Type') is an ordinary call; elsewhere the comma is an error.
  if (kind == CastKind::Cast && dialect_.id == DialectId::ClickHouse && at(TokenKind::Comma)) {
    Function f;
    f.name.parts.push_back(ident_from(name));
    FunctionArg first;
    first.expr = std::move(*cast.expr);
    f.args.args.push_back(std::move(first));
    while (accept(TokenKind::Comma)) f.args.args.push_back(parse_function_arg());
    expect(TokenKind::RParen);
    f.span = Span{name.span.start, previous().span.end};
    return f;
  }
  expect(Keyword::As);
  cast.type = parse_data_type();
  if (accept(Keyword::Format)) cast.format = parse_expr();
  expect(TokenKind::RParen);
  return cast;
}

std::optional<Ident> Parser::parse_date_time_field() {
  static constexpr std::string_view kFields[] = {"YEAR",
                                                 "YEARS",
                                                 "MONTH",
                                                 "MONTHS",
                                                 "WEEK",
                                                 "WEEKS",
                                                 "DAY",
                                                 "DAYS",
                                                 "HOUR",
                                                 "HOURS",
                                                 "MINUTE",
                                                 "MINUTES",
                                                 "SECOND",
                                                 "SECONDS",
                                                 "MILLISECOND",
                                                 "MILLISECONDS",
                                                 "MICROSECOND",
                                                 "MICROSECONDS",
                                                 "NANOSECOND",
                                                 "NANOSECONDS",
                                                 "QUARTER",
                                                 "DECADE",
                                                 "CENTURY",
                                                 "MILLENNIUM",
                                                 "MILLENIUM",
                                                 "DOW",
                                                 "DOY",
                                                 "EPOCH",
                                                 "ISODOW",
                                                 "ISOYEAR",
                                                 "ISOWEEK",
                                                 "JULIAN",
                                                 "TIMEZONE",
                                                 "TIMEZONE_HOUR",
                                                 "TIMEZONE_MINUTE",
                                                 "TIMEZONE_REGION",
                                                 "TIMEZONE_ABBR",
                                                 "DATE",
                                                 "TIME",
                                                 "DAYOFWEEK",
                                                 "DAYOFYEAR",
                                                 "WEEKDAY",
                                                 "YEARWEEK",
                                                 "DAYOFMONTH",
                                                 "DATETIME"};
  // MySQL's compound units: INTERVAL '1:30' HOUR_MINUTE is one interval,
  // where another reading would take HOUR_MINUTE for an alias.
  static constexpr std::string_view kMySqlFields[] = {"SECOND_MICROSECOND", "MINUTE_MICROSECOND",
                                                      "MINUTE_SECOND",      "HOUR_MICROSECOND",
                                                      "HOUR_SECOND",        "HOUR_MINUTE",
                                                      "DAY_MICROSECOND",    "DAY_SECOND",
                                                      "DAY_MINUTE",         "DAY_HOUR",
                                                      "YEAR_MONTH"};
  const Token& t = peek();
  if (t.kind != TokenKind::Word || t.quote != QuoteStyle::None) return std::nullopt;
  auto take = [&](std::span<const std::string_view> fields) -> std::optional<Ident> {
    for (std::string_view field : fields) {
      if (!iequals(t.source, field)) continue;
      advance();
      Ident id = make_ident(field);
      id.span = t.span;
      return id;
    }
    return std::nullopt;
  };
  if (auto field = take(kFields)) return field;
  if (dialect_.id == DialectId::MySql) return take(kMySqlFields);
  return std::nullopt;
}

Expr Parser::parse_interval() {
  advance();
  Interval interval;
  interval.value = parse_subexpr(kPrecUnary);
  interval.leading_field = parse_date_time_field();
  if (!interval.leading_field) return interval;
  if (at(TokenKind::LParen) && at(TokenKind::Number, 1)) {
    advance();
    interval.leading_precision = parse_unsigned();
    expect(TokenKind::RParen);
  }
  if (accept(Keyword::To)) {
    interval.last_field = parse_date_time_field();
    if (!interval.last_field) fail_expected("a date-time field after TO");
    if (at(TokenKind::LParen) && at(TokenKind::Number, 1)) {
      advance();
      interval.fractional_seconds_precision = parse_unsigned();
      expect(TokenKind::RParen);
    }
  }
  return interval;
}

Expr Parser::parse_extract() {
  advance();
  expect(TokenKind::LParen);
  Extract extract;
  if (auto field = parse_date_time_field()) {
    extract.field = std::move(*field);
  } else if (at(TokenKind::Word)) {
    extract.field = parse_ident();
    if (extract.field.quote == QuoteStyle::None) {
      for (char& c : extract.field.value)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    fail_expected("a date-time field");
  }
  if (accept(TokenKind::Comma)) {
    extract.syntax = ExtractSyntax::Comma;
  } else {
    expect(Keyword::From);
  }
  extract.expr = parse_expr();
  expect(TokenKind::RParen);
  return extract;
}

Expr Parser::parse_substring() {
  advance();
  expect(TokenKind::LParen);
  Substring s;
  s.expr = parse_expr();
  if (accept(TokenKind::Comma)) {
    s.commas = true;
    s.from = parse_expr();
    if (accept(TokenKind::Comma)) s.length = parse_expr();
  } else if (accept(Keyword::Similar)) {
    s.similar = true;
    s.from = parse_expr();
    expect(Keyword::Escape);
    s.length = parse_expr();
  } else {
    if (accept(Keyword::From)) s.from = parse_expr();
    if (accept(Keyword::For)) s.length = parse_expr();
  }
  expect(TokenKind::RParen);
  return s;
}

// OVERLAY(x PLACING y FROM n [FOR m]); any other OVERLAY(...) is an ordinary call.
bool Parser::try_parse_overlay(Expr& out) {
  const std::size_t start = pos_;
  advance();
  advance();
  Overlay overlay;
  overlay.expr = parse_expr();
  if (!accept(Keyword::Placing)) {
    pos_ = start;
    return false;
  }
  overlay.placing = parse_expr();
  expect(Keyword::From);
  overlay.from = parse_expr();
  if (accept(Keyword::For)) overlay.length = parse_expr();
  expect(TokenKind::RParen);
  out = std::move(overlay);
  return true;
}

Expr Parser::parse_trim() {
  advance();
  expect(TokenKind::LParen);
  Trim trim;
  if (accept(Keyword::Both))
    trim.where = TrimWhere::Both;
  else if (accept(Keyword::Leading))
    trim.where = TrimWhere::Leading;
  else if (accept(Keyword::Trailing))
    trim.where = TrimWhere::Trailing;
  if (trim.where != TrimWhere::None && accept(Keyword::From)) {
    trim.expr = parse_expr();
  } else {
    Expr first = parse_expr();
    if (accept(Keyword::From)) {
      trim.what = std::move(first);
      trim.expr = parse_expr();
    } else {
      if (trim.where != TrimWhere::None) fail_expected("FROM");
      trim.expr = std::move(first);
      while (accept(TokenKind::Comma)) trim.characters.push_back(parse_expr());
    }
  }
  expect(TokenKind::RParen);
  return trim;
}

// POSITION(a IN b); any other POSITION(...) is an ordinary call.
bool Parser::try_parse_position(Expr& out) {
  const std::size_t start = pos_;
  advance();
  advance();
  Expr needle = parse_subexpr(kPrecCompare);
  if (!accept(Keyword::In)) {
    pos_ = start;
    return false;
  }
  Expr haystack = parse_expr();
  expect(TokenKind::RParen);
  out = Position{std::move(needle), std::move(haystack)};
  return true;
}

Expr Parser::parse_grouping(GroupingKind kind) {
  Grouping g;
  g.kind = kind;
  expect(TokenKind::LParen);
  do {
    if (at(TokenKind::LParen)) {
      g.sets.push_back(parse_parenthesized_exprs());
    } else {
      g.sets.push_back({});
      // GROUPING SETS may hold ROLLUP, CUBE and GROUPING SETS again.
      g.sets.back().push_back(kind == GroupingKind::GroupingSets ? parse_group_by_item()
                                                                 : parse_expr());
    }
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return g;
}

Expr Parser::parse_group_by_item() {
  if (accept_sequence({Keyword::Grouping, Keyword::Sets})) {
    DepthGuard guard(*this);
    return parse_grouping(GroupingKind::GroupingSets);
  }
  if (at(TokenKind::LParen, 1) && (at(Keyword::Cube) || at(Keyword::Rollup))) {
    DepthGuard guard(*this);
    const GroupingKind kind = at(Keyword::Cube) ? GroupingKind::Cube : GroupingKind::Rollup;
    advance();
    return parse_grouping(kind);
  }
  return parse_expr();
}

}  // namespace kivsql::detail
