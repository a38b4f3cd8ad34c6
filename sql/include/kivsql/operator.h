// Unary and binary operators and their spellings.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivsql {

// Binary operators, X(enumerator, spelling). `!=` parses as NotEq and prints
// as `<>`.
// clang-format off
#define KIVSQL_BINARY_OPERATORS(X) \
  X(Plus, "+") X(Minus, "-") X(Multiply, "*") X(Divide, "/") X(Modulo, "%") \
  X(StringConcat, "||") \
  X(Gt, ">") X(Lt, "<") X(GtEq, ">=") X(LtEq, "<=") X(Eq, "=") X(DoubleEq, "==") X(NotEq, "<>") \
  X(Spaceship, "<=>") \
  X(And, "AND") X(Or, "OR") X(Xor, "XOR") \
  X(BitwiseOr, "|") X(BitwiseAnd, "&") X(BitwiseXor, "^") X(Exponent, "^") X(HashXor, "#") \
  X(ShiftLeft, "<<") X(ShiftRight, ">>") \
  X(IntegerDivide, "DIV") X(DoubleSlash, "//") \
  X(Overlap, "&&") \
  X(RegexMatch, "~") X(RegexIMatch, "~*") X(RegexNotMatch, "!~") X(RegexNotIMatch, "!~*") \
  X(LikeMatch, "~~") X(ILikeMatch, "~~*") X(NotLikeMatch, "!~~") X(NotILikeMatch, "!~~*") \
  X(Arrow, "->") X(LongArrow, "->>") X(HashArrow, "#>") X(HashLongArrow, "#>>") X(HashMinus, "#-") \
  X(AtArrow, "@>") X(ArrowAt, "<@") X(AtAt, "@@") X(AtQuestion, "@?") \
  X(QuestionAnd, "?&") X(QuestionPipe, "?|") \
  X(Custom, "") \
  X(Question, "?") \
  X(Overlaps, "OVERLAPS")
// clang-format on

enum class BinaryOperator : std::uint8_t {
#define KIVSQL_BINARY_OPERATOR_ENUMERATOR(name, spelling) name,
  KIVSQL_BINARY_OPERATORS(KIVSQL_BINARY_OPERATOR_ENUMERATOR)
#undef KIVSQL_BINARY_OPERATOR_ENUMERATOR
};

enum class UnaryOperator : std::uint8_t {
  Plus,        // +x
  Minus,       // -x
  Not,         // NOT x
  BitwiseNot,  // ~x
  Prior,       // PRIOR x, in a CONNECT BY condition
};

// "+", "AND", "<>"; empty for Custom (its text lives in the node).
std::string_view operator_spelling(BinaryOperator op);
std::string_view operator_spelling(UnaryOperator op);

}  // namespace kivsql
