// Random round trips: expressions and small SELECT statements built from
// grammar fragments, in every dialect, must parse, print to text that
// parses back to an equal tree, and print the same text again.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kivsql/ast.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "kivsql/visitor.h"

namespace kivsql {
namespace {

// Writes random but valid SQL for one dialect. The text is built in layers
// (boolean chain, predicate, arithmetic chain, term, primary) so that every
// operator meets operands that its precedence level accepts; nesting comes
// from parentheses, calls, subqueries and the like, bounded by `depth_`.
class SqlWriter {
 public:
  // Keeps a reference to the dialect, so the dialect must outlive the writer. Seeding the mt19937
  // makes one seed always give the same sequence of texts, which makes any failure reproducible.
  SqlWriter(const Dialect& dialect, std::uint32_t seed) : d_(dialect), rng_(seed) {}

  std::string expression() {
    // Resetting the depth here lets one writer make many texts in turn. Because boolean_chain
    // enters nested itself, the top chain already runs at depth 1.
    depth_ = 0;
    return disguise(boolean_chain());
  }

  std::string select_statement() {
    depth_ = 0;
    std::string sql;
    // chance(4) is true about one time in four. Only then does a WITH clause come first, and a
    // third of those are RECURSIVE. The column list after the name is optional.
    if (chance(4)) {
      sql += chance(3) ? "WITH RECURSIVE " : "WITH ";
      sql += ident() + (chance(3) ? " (" + list(&SqlWriter::ident) + ")" : "") + " AS ";
      // MATERIALIZED hints are produced only for the Generic, PostgreSql and DuckDb dialects.
      if (postgres_like() && chance(4)) sql += pick({"MATERIALIZED ", "NOT MATERIALIZED "});
      sql += "(" + simple_select() + ") ";
    }
    sql += select_core();
    // In one statement in four a set operation follows. Its right side is wrapped in parentheses a
    // quarter of the time.
    if (chance(4)) {
      std::string op =
          pick({" UNION ", " UNION ALL ", " INTERSECT ", " EXCEPT ", " UNION DISTINCT "});
      sql += op + (chance(4) ? "(" + select_core() + ")" : select_core());
    }
    if (chance(2)) sql += " ORDER BY " + order_item() + (chance(2) ? ", " + order_item() : "");
    // below(5) gives 0 to 4. Cases 0 to 2 each add a row-limiting form, and 3 and 4 add nothing.
    // Case 2 adds nothing either when the dialect has neither LIMIT with a comma nor a listed
    // OFFSET/FETCH form.
    switch (below(5)) {
      case 0: sql += " LIMIT " + digits(); break;
      case 1: sql += " LIMIT " + digits() + " OFFSET " + digits(); break;
      case 2:
        if (d_.limit_comma)
          sql += " LIMIT " + digits() + ", " + digits();
        else if (postgres_like() || is(DialectId::Oracle) || is(DialectId::Ansi))
          sql += " OFFSET " + digits() + " ROWS FETCH FIRST " + digits() + " ROWS ONLY";
        break;
      default: break;
    }
    if (chance(8))
      sql += pick({" FOR UPDATE", " FOR SHARE SKIP LOCKED", " FOR NO KEY UPDATE OF t NOWAIT"});
    // Disguise runs once on the finished statement, so nested subqueries are not disguised
    // separately.
    return disguise(sql);
  }

 private:
  // Once depth_ reaches 5, deep() is true. Chains then stop adding operators, postfix forms stop,
  // and primaries are only columns or literals.
  static constexpr int kMaxDepth = 5;

  // The same SQL as the parser also meets it: sometimes all in lower case
  // (which changes names and string contents, but keeps the text valid), and
  // sometimes with comments where a blank was.
  std::string disguise(std::string text) {
    // Only ASCII A to Z are lowered. The bytes of multi-byte UTF-8 names such as ürün are all 0x80
    // or above, so they stay as they are.
    if (chance(4))
      for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // This step also runs after lowercasing, so a text can get both changes. Each of the four
    // quote characters flips `quoted`, which keeps a blank inside a quoted literal or name as it
    // is. The line comment ends with a newline so the text after it is still read.
    if (chance(4)) {
      std::string out;
      bool quoted = false;
      for (char c : text) {
        if (c == '\'' || c == '"' || c == '`' || c == '$') quoted = !quoted;
        if (c == ' ' && !quoted && chance(8))
          out += chance(2) ? " /* c */ " : " -- c\n";
        else
          out += c;
      }
      return out;
    }
    return text;
  }

  // Draws from 1 to one_in and is true on 1, so the chance is 1/one_in. chance(1) is always true.
  bool chance(int one_in) { return std::uniform_int_distribution<int>(1, one_in)(rng_) == 1; }
  // Needs n >= 1, because the distribution range would be empty for n = 0. pick therefore needs a
  // non-empty list.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string pick(std::initializer_list<std::string_view> options) {
    // Each entry is equally likely, so a repeated entry is drawn more often. In arith_operator,
    // "+" appears twice among 14 entries, which gives it a chance of 2/14.
    return std::string(options.begin()[below(static_cast<int>(options.size()))]);
  }
  bool deep() const { return depth_ >= kMaxDepth; }
  bool is(DialectId id) const { return d_.id == id; }
  bool postgres_like() const {
    return is(DialectId::Generic) || is(DialectId::PostgreSql) || is(DialectId::DuckDb);
  }

  // A nested fragment: one level deeper while `make` runs.
  template <typename F>
  std::string nested(F make) {
    // The depth is restored afterwards, so depth_ counts the levels open on the current path, not
    // how many fragments were made.
    ++depth_;
    std::string text = make();
    --depth_;
    return text;
  }

  // --- Names and literals ----------------------------------------------------

  std::string plain_name() {
    return pick({"a", "b", "price", "qty", "x_1", "Col", "t2", "n$", "ürün", "ts", "amount"});
  }

  std::string ident() {
    const std::string name = plain_name();
    // Cases 0 to 2 use a quoted form only if the dialect has it, and otherwise fall back to the
    // bare name. A third of the quoted names hold a doubled closing quote, so a name of "price" in
    // case 0 can become "price"" q", and the rest hold a blank that needs quotes.
    switch (below(5)) {
      case 0:
        if (d_.double_quote_identifiers) return "\"" + name + (chance(3) ? "\"\" q" : " q") + "\"";
        break;
      case 1:
        if (d_.backtick_identifiers) return "`" + name + (chance(3) ? "``x" : "") + "`";
        break;
      case 2:
        if (d_.bracket_identifiers) return "[" + name + (chance(3) ? "]]x" : " y") + "]";
        break;
      default: break;
    }
    return name;
  }

  // `name` in the dialect's own identifier quotes.
  std::string quoted(std::string_view name) const {
    const std::string text(name);
    // Prefers double quotes, then backticks, and uses brackets last whether or not
    // bracket_identifiers is set.
    if (d_.double_quote_identifiers) return "\"" + text + "\"";
    if (d_.backtick_identifiers) return "`" + text + "`";
    return "[" + text + "]";
  }

  // One column in three is qualified as two identifiers joined by a dot.
  std::string column() { return chance(3) ? ident() + "." + ident() : ident(); }

  // A whole number from 0 to 999.
  std::string digits() { return std::to_string(below(1000)); }

  std::string number() {
    // Six forms, each with the same chance: whole, decimal, leading-dot fraction (.1 to .100),
    // positive exponent, negative exponent and plain 0. None of them has a sign.
    switch (below(6)) {
      case 0: return digits();
      case 1: return digits() + "." + std::to_string(below(100));
      case 2: return "." + std::to_string(below(100) + 1);
      case 3: return digits() + "e" + std::to_string(below(20));
      case 4: return "1.5E-" + std::to_string(below(9) + 1);
      default: return "0";
    }
  }

  std::string string_literal() {
    // The bodies include the empty string and a doubled-quote escape. The forms in cases 0 to 3
    // are fixed texts that are used only when the dialect flag is set; otherwise they fall to the
    // plain quoted body.
    const std::string body = pick({"", "abc", "it''s", "a b", "%x_", "2020-01-01", "ünï"});
    switch (below(7)) {
      case 0:
        if (d_.escape_string_prefix) return "E'a\\nb\\'c'";
        break;
      case 1:
        if (d_.dollar_quoted_strings) return chance(2) ? "$$it's$$" : "$t$a$b$t$";
        break;
      case 2:
        if (d_.double_quote_strings) return "\"dq's\"";
        break;
      case 3:
        if (d_.backslash_escapes) return "'a\\'b\\\\c'";
        break;
      // The national-string prefix is produced in every dialect, in upper or lower case.
      case 4: return pick({"N'", "n'"}) + body + "'";
      case 5:
        if (is(DialectId::BigQuery)) return pick({"R'a\\b'", "'''it's'''", "B'ab'"});
        if (is(DialectId::Oracle)) return pick({"q'[it's]'", "Q'{a}'"});
        // Without backslash escapes, the backslash is an ordinary character inside a plain
        // literal.
        if (!d_.backslash_escapes) return "'a\\b'";
        break;
      default: break;
    }
    return "'" + body + "'";
  }

  std::string placeholder() {
    // The styles are tried in order, each with a one-in-two chance when the dialect supports it,
    // and "?" is the fallback.
    if (d_.dollar_placeholders && chance(2)) return "$" + std::to_string(below(9) + 1);
    if (d_.colon_placeholders && chance(2)) return ":p" + std::to_string(below(9));
    if (d_.at_placeholders && chance(2)) return "@p" + std::to_string(below(9));
    return "?";
  }

  std::string literal() {
    // Weights out of eight: numbers 3, strings 2, and 1 each for keywords, placeholders and typed
    // literals.
    switch (below(8)) {
      case 0:
      case 1:
      case 2: return number();
      case 3:
      case 4: return string_literal();
      case 5: return pick({"TRUE", "FALSE", "NULL"});
      case 6: return placeholder();
      default:
        return pick({"DATE '2020-01-01'", "TIMESTAMP '2020-01-01 10:00:00'", "TIME '10:00'"});
    }
  }

  std::string data_type() {
    return pick({"INT", "INTEGER", "BIGINT", "DOUBLE", "DOUBLE PRECISION", "REAL", "FLOAT",
                 "FLOAT8", "DECIMAL(10,2)", "NUMERIC(5)", "VARCHAR(20)", "TEXT", "DATE",
                 "TIMESTAMP", "BOOLEAN", "SMALLINT", "CHAR(3)"});
  }

  std::string interval() {
    // Half the intervals quote the value with a unit keyword. The rest are an unquoted number for
    // MySQL and BigQuery, and otherwise a year-to-month range or a unit written inside the string.
    if (chance(2))
      return "INTERVAL '" + digits() + "' " + pick({"DAY", "MONTH", "YEAR", "HOUR", "MINUTE"});
    if (is(DialectId::MySql) || is(DialectId::BigQuery)) return "INTERVAL " + digits() + " DAY";
    if (chance(2)) return "INTERVAL '1-2' YEAR TO MONTH";
    return "INTERVAL '" + digits() + " days'";
  }

  // --- Expression layers -----------------------------------------------------

  std::string boolean_chain() {
    // Every chain adds one depth level, so chains nested inside parentheses, calls or CASE use up
    // the depth budget.
    return nested([&] { return boolean_chain_here(); });
  }

  std::string boolean_chain_here() {
    std::string text = maybe_not() + predicate();
    // At full depth the chain is one predicate; otherwise it is one or two predicates. XOR
    // replaces the chosen operator a quarter of the time when the dialect has it.
    const int n = deep() ? 0 : below(2);
    for (int i = 0; i < n; ++i) {
      std::string op = pick({" AND ", " OR ", " AND ", " OR "});
      if (d_.xor_operator && chance(4)) op = " XOR ";
      text += op + maybe_not() + predicate();
    }
    return text;
  }

  std::string maybe_not() { return chance(6) ? "NOT " : ""; }

  std::string predicate() {
    // Left is built before the depth check. For EXISTS (case 9) it is built and then not used.
    const std::string left = arith_chain();
    if (deep()) return left;
    // Of the 14 cases, 0 to 2 give a comparison (3/14), and cases 12 and 13 fall to default and
    // return the bare operand.
    switch (below(14)) {
      case 0:
      case 1:
      case 2:
        return left + pick({" = ", " <> ", " != ", " < ", " <= ", " > ", " >= "}) + arith_chain();
      case 3: return left + pick({" IS NULL", " IS NOT NULL", " IS TRUE", " IS NOT FALSE"});
      case 4: return left + pick({" IS DISTINCT FROM ", " IS NOT DISTINCT FROM "}) + arith_chain();
      case 5: return left + not_() + " BETWEEN " + arith_chain() + " AND " + arith_chain();
      case 6: return left + not_() + " IN (" + list(&SqlWriter::arith_chain) + ")";
      case 7: return left + not_() + " IN (" + nested([&] { return simple_select(); }) + ")";
      case 8: {
        std::string op = " LIKE ";
        if (postgres_like() || is(DialectId::Snowflake)) op = pick({" LIKE ", " ILIKE "});
        return left + not_() + op + string_literal() + (chance(2) ? " ESCAPE '!'" : "");
      }
      case 9:
        return pick({"EXISTS (", "NOT EXISTS ("}) + nested([&] { return simple_select(); }) + ")";
      case 10: return left + pick({" IS UNKNOWN", " IS NOT TRUE", " IS NOT UNKNOWN"});
      case 11:
        // Falls back in order: SIMILAR TO for postgres-like dialects, then REGEXP/RLIKE, then a
        // quantified comparison that every dialect gets.
        if (postgres_like())
          return left + not_() + " SIMILAR TO " + string_literal() +
                 (chance(2) ? " ESCAPE '#'" : "");
        if (d_.regexp_operator)
          return left + not_() + pick({" REGEXP ", " RLIKE "}) + string_literal();
        return left + " = ANY (" + nested([&] { return simple_select(); }) + ")";
      default: return left;
    }
  }

  // The leading blank lets the result go straight after the left operand, as in "x NOT BETWEEN".
  std::string not_() { return chance(3) ? " NOT" : ""; }

  std::string arith_chain() {
    return nested([&] { return arith_chain_here(); });
  }

  std::string arith_chain_here() {
    std::string text = term();
    // Up to three operators are added, and none at full depth.
    const int n = deep() ? 0 : below(4);
    for (int i = 0; i < n; ++i) text += " " + arith_operator() + " " + term();
    return text;
  }

  std::string arith_operator() {
    // Each flag is checked before its chance is drawn, so dialects without the flag use no random
    // number here. The JSON and array operators come only for PostgreSql, not for the other
    // postgres-like dialects.
    if (d_.caret_is_exponent && chance(12)) return "^";
    if (d_.div_operator && chance(12)) return "DIV";
    if (is(DialectId::PostgreSql) && chance(10)) return pick({"->", "->>", "@>", "<@", "&&", "#>"});
    return pick({"+", "-", "*", "/", "%", "||", "+", "-", "*", "/", "&", "|", "<<", ">>"});
  }

  std::string term() {
    std::string sign;
    // A unary sign comes on about one term in six.
    if (chance(6)) sign = pick({"-", "+", "~"});
    std::string operand = postfix();
    // "- -x" would print as "--x", the start of a comment.
    if (!sign.empty() && (operand.starts_with('-') || operand.starts_with('+')))
      operand = "(" + operand + ")";
    return sign + operand;
  }

  // A primary with up to two postfix forms, which read left to right.
  std::string postfix() {
    std::string text = primary();
    if (deep()) return text;
    bool after_cast = false;
    // Zero to two forms are added. An empty form still counts as a step and sets after_cast back
    // to false, so after "::INT" then "" a subscript may follow.
    for (int n = below(3); n > 0; --n) {
      const std::string form = postfix_form(after_cast);
      after_cast = form.starts_with("::");
      text += form;
    }
    return text;
  }

  // After "::T" a '[' belongs to the type (INT[3]), so no subscript follows.
  std::string postfix_form(bool after_cast) {
    // Cases 4 to 7 return nothing, and so does any case the dialect lacks. Together they give an
    // empty form at least half the time.
    switch (below(8)) {
      case 0:
        if (d_.double_colon_cast) return "::" + data_type();
        break;
      case 1:
        if (postgres_like() && !after_cast) return pick({"[1]", "[1][2]", "[1:2]", "[i + 1]"});
        break;
      case 2: return " AT TIME ZONE " + pick({"'UTC'", "tz"});
      case 3:
        if (postgres_like()) return " COLLATE \"C\"";
        break;
      default: break;
    }
    return "";
  }

  std::string primary() {
    // At full depth the primary is a column or a literal with even odds.
    if (deep()) return chance(2) ? column() : literal();
    // Out of 22: columns 4, literals 3, parenthesized chains 2, calls 2, and 1 each for the other
    // cases.
    switch (below(22)) {
      case 0:
      case 1:
      case 2:
      case 3: return column();
      case 4:
      case 5:
      case 6: return literal();
      case 7:
      // Both this nested call and boolean_chain add a level, so a parenthesized chain costs two
      // levels.
      case 8: return nested([&] { return "(" + boolean_chain() + ")"; });
      case 9:
      case 10: return nested([&] { return call(); });
      case 11: return nested([&] { return case_expression(); });
      case 12: return nested([&] { return cast(); });
      case 13: return nested([&] { return "(" + simple_select() + ")"; });
      case 14: return interval();
      case 15:
        return nested([&] {
          return "EXTRACT(" + pick({"YEAR", "MONTH", "DAY"}) + " FROM " + arith_chain() + ")";
        });
      case 16:
        return nested([&] {
          return "SUBSTRING(" + arith_chain() +
                 pick({" FROM 1 FOR 3)", " FROM 2)", ", 1, 3)", ", 2)"});
        });
      case 17:
        return nested([&] {
          return "TRIM(" + pick({"", "BOTH FROM ", "LEADING 'x' FROM ", "'x' FROM "}) +
                 arith_chain() + ")";
        });
      // A row of two values in parentheses.
      case 18: return nested([&] { return "(" + arith_chain() + ", " + arith_chain() + ")"; });
      case 19:
        // ARRAY constructors exist only for postgres-like dialects; other dialects get a column
        // instead.
        if (postgres_like())
          return nested([&] { return "ARRAY[" + list(&SqlWriter::arith_chain) + "]"; });
        return column();
      case 20: return pick({"CURRENT_TIMESTAMP", "CURRENT_DATE"});
      default:
        return nested([&] { return "POSITION(" + string_literal() + " IN " + column() + ")"; });
    }
  }

  // Calls the given member function one to three times and joins the results with ", ".
  std::string list(std::string (SqlWriter::*item)()) {
    std::string text = (this->*item)();
    const int n = below(3);
    for (int i = 0; i < n; ++i) text += ", " + (this->*item)();
    return text;
  }

  std::string call() {
    // Cases 0 to 8 each have a one-in-ten chance, and the default covers only 9.
    switch (below(10)) {
      case 0: return pick({"count(*)", "now()", "random()"});
      case 1: return "count(DISTINCT " + arith_chain() + ")";
      case 2:
        return pick({"CEIL", "FLOOR", "left", "date", "coalesce"}) + "(" +
               list(&SqlWriter::arith_chain) + ")";
      case 3: return "string_agg(" + column() + ", ','" + " ORDER BY " + order_item() + ")";
      case 4: return "sum(" + arith_chain() + ") FILTER (WHERE " + boolean_chain() + ")";
      case 5:
        return pick({"row_number()", "sum(x)", "avg(" + column() + ")"}) + " OVER (" +
               window_spec() + ")";
      case 6: return "f(" + ident() + " => " + arith_chain() + ")";
      // A named window. select_core appends the matching WINDOW clause when its text holds " OVER
      // w"; a standalone expression keeps the reference without a definition.
      case 7: return "sum(" + arith_chain() + ") OVER w";
      case 8:
        switch (below(5)) {
          case 0: return "percentile_cont(0.5) WITHIN GROUP (ORDER BY " + order_item() + ")";
          case 1:
            return "first_value(" + column() + ") IGNORE NULLS OVER (ORDER BY " + column() + ")";
          case 2: return "count(" + ident() + ".*)";
          case 3:
            if (d_.named_arg_assign) return "f(" + plain_name() + " := " + arith_chain() + ")";
            return "f(ALL " + column() + ")";
          default:
            return "array_agg(DISTINCT " + column() + " ORDER BY " + order_item() + " LIMIT 3)";
        }
      default:
        // quoted("MyFn") gives a mixed-case name in the dialect's identifier quotes. The arguments
        // here are whole boolean chains, not just arithmetic.
        return pick({"abs", "power", "Round", quoted("MyFn")}) + "(" +
               list(&SqlWriter::boolean_chain) + ")";
    }
  }

  std::string window_spec() {
    std::string spec;
    // PARTITION BY and ORDER BY each appear half the time. The spec can come out empty, which
    // gives "OVER ()".
    if (chance(2)) spec += "PARTITION BY " + list(&SqlWriter::column);
    if (chance(2)) spec += std::string(spec.empty() ? "" : " ") + "ORDER BY " + order_item();
    // A frame clause is added only when ORDER BY is present.
    if (!spec.empty() && spec.find("ORDER BY") != std::string::npos && chance(2))
      spec += pick({" ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW", " ROWS 2 PRECEDING",
                    " RANGE BETWEEN 1 PRECEDING AND 1 FOLLOWING"});
    return spec;
  }

  std::string order_item() {
    // The direction is chosen among three entries. The NULLS clause is left out half the time
    // because "" is listed twice.
    return arith_chain() + pick({"", " ASC", " DESC"}) +
           pick({"", "", " NULLS FIRST", " NULLS LAST"});
  }

  std::string case_expression() {
    // A simple CASE compares one operand with arithmetic WHEN values, and a searched CASE uses
    // boolean conditions. Each gets one to three WHEN arms.
    const bool simple = chance(2);
    std::string text = simple ? "CASE " + arith_chain() : "CASE";
    const int n = below(3) + 1;
    for (int i = 0; i < n; ++i)
      text += " WHEN " + (simple ? arith_chain() : boolean_chain()) + " THEN " + arith_chain();
    if (chance(2)) text += " ELSE " + arith_chain();
    return text + " END";
  }

  std::string cast() {
    std::string keyword = "CAST";
    // One cast in three tries a variant keyword: SAFE_CAST for BigQuery, plain CAST for Sqlite and
    // Oracle, and TRY_CAST for every other dialect.
    if (chance(3)) {
      if (is(DialectId::BigQuery))
        keyword = "SAFE_CAST";
      else if (!is(DialectId::Sqlite) && !is(DialectId::Oracle))
        keyword = "TRY_CAST";
    }
    return keyword + "(" + boolean_chain() + " AS " + data_type() + ")";
  }

  // --- Queries ---------------------------------------------------------------

  std::string simple_select() {
    // Used for subqueries and WITH bodies. Its WHERE holds a single predicate, not a chain.
    return "SELECT " + list(&SqlWriter::arith_chain) + " FROM " + ident() +
           (chance(2) ? " WHERE " + predicate() : "");
  }

  std::string select_item() {
    // Cases 4 and 5 both give a boolean chain. Case 3 gives an alias without AS, such as
    // "qty_alias".
    switch (below(6)) {
      case 0: return "*";
      case 1: return ident() + ".*";
      case 2: return arith_chain() + " AS " + ident();
      case 3: return arith_chain() + " " + plain_name() + "_alias";
      default: return boolean_chain();
    }
  }

  std::string table_factor() {
    switch (below(6)) {
      case 0: return ident() + "." + ident() + " AS " + plain_name() + "_t";
      case 1: return nested([&] { return "(" + simple_select() + ") AS d"; });
      case 2:
        // Column definition lists or WITH ORDINALITY are used only when the dialect supports them,
        // and then only half the time.
        if (d_.column_definition_lists && chance(2)) {
          return nested([&] {
            return "gen(" + list(&SqlWriter::arith_chain) + ")" +
                   (chance(2) ? " WITH ORDINALITY AS g (" + ident() + ", n)"
                              : " AS g (" + ident() + " INT, " + ident() + " TEXT[])");
          });
        }
        return nested([&] { return "gen(" + list(&SqlWriter::arith_chain) + ") AS g"; });
      case 3:
        if (postgres_like() && chance(2))
          return nested([&] { return "LATERAL (" + simple_select() + ") AS l"; });
        // The alias comes with a list of column names.
        return ident() + " AS a (" + list(&SqlWriter::ident) + ")";
      default: return ident() + (chance(2) ? " " + plain_name() + "_t" : "");
    }
  }

  std::string select_core() {
    std::string sql = "SELECT ";
    // DISTINCT comes one time in five. Only when that misses is DISTINCT ON tried, one in eight,
    // for dialects that allow it.
    if (chance(5))
      sql += "DISTINCT ";
    else if (d_.distinct_on && chance(8))
      sql += "DISTINCT ON (" + list(&SqlWriter::column) + ") ";
    if (d_.select_top && chance(5)) sql += "TOP " + digits() + " ";
    sql += list(&SqlWriter::select_item);
    // When a dialect has both EXCLUDE and EXCEPT, EXCLUDE is tried first.
    if (d_.wildcard_exclude && chance(8))
      sql += ", * EXCLUDE (" + ident() + ")";
    else if (d_.wildcard_except && chance(8))
      sql += ", * EXCEPT (" + ident() + ")";
    sql += " FROM " + table_factor();
    // One core in three gets a join with USING or ON. Otherwise one in four gets a comma, CROSS or
    // NATURAL join, none of which takes a condition.
    if (chance(3)) {
      sql += pick({" JOIN ", " LEFT JOIN ", " INNER JOIN ", " FULL OUTER JOIN ",
                   " LEFT OUTER JOIN ", " RIGHT JOIN "}) +
             table_factor();
      sql += chance(4) ? " USING (" + list(&SqlWriter::ident) + ")" : " ON " + predicate();
    } else if (chance(4)) {
      sql += pick({", ", " CROSS JOIN ", " NATURAL JOIN "}) + table_factor();
    }
    if (chance(2)) sql += " WHERE " + boolean_chain();
    if (chance(3)) {
      sql += " GROUP BY ";
      switch (below(5)) {
        case 0: sql += pick({"ROLLUP (", "CUBE ("}) + list(&SqlWriter::column) + ")"; break;
        case 1:
          sql += "GROUPING SETS ((" + list(&SqlWriter::column) + "), ";
          sql += chance(2) ? "ROLLUP (" + list(&SqlWriter::column) + "), ())" : "())";
          break;
        case 2:
          // Dialects without GROUP BY ALL fall through to a plain column list.
          if (d_.group_by_all) {
            sql += "ALL";
            break;
          }
          [[fallthrough]];
        default: sql += list(&SqlWriter::column);
      }
      if (chance(2)) sql += " HAVING " + boolean_chain();
    }
    if (d_.qualify && chance(6))
      sql += " QUALIFY row_number() OVER (ORDER BY " + column() + ") = 1";
    // Scans the assembled core, subquery texts included, so any " OVER w" reference from select
    // items, WHERE or HAVING gets a definition. This runs before disguise, so inserted comments
    // cannot hide the match.
    if (sql.find(" OVER w") != std::string::npos) sql += " WINDOW w AS (" + window_spec() + ")";
    return sql;
  }

  const Dialect& d_;
  std::mt19937 rng_;
  // Counts the nested levels open during the current text.
  int depth_ = 0;
};

// Holds the generated text together with the message that round_trip_problem returned for it.
struct Failure {
  std::string text;
  std::string problem;
};

// A call parsed from text whose span does not start at its name and end
// after it, or nullptr.
template <typename Node>
const Function* call_without_span(const Node& node) {
  // Returns the first call found. The visit stops there, and a call passes only if its start is
  // set, comes before its end and equals the start of its first name part.
  const Function* found = nullptr;
  visit_expressions(node, [&](const Expr& e) {
    const Function* f = e.as<Function>();
    if (f == nullptr) return VisitControl::Continue;
    const bool spanned = !f->span.start.empty() && f->span.start < f->span.end &&
                         f->name.parts.front().span.start == f->span.start;
    if (spanned) return VisitControl::Continue;
    found = f;
    return VisitControl::Stop;
  });
  return found;
}

// Checks one text; an empty problem means it passed.
template <typename Parse>
std::string round_trip_problem(std::string_view text, Parse parse) {
  // The checks run in order: parse, call spans, print, reparse, tree equality, print again. The
  // spans are checked only on the tree parsed from the generated text.
  auto first = parse(text);
  if (!first) return "does not parse: " + first.error().message;
  if (const Function* f = call_without_span(*first))
    return "a call lacks its span: " + to_sql(f->name);
  const std::string printed = to_sql(*first);
  auto second = parse(printed);
  if (!second) return "printed text does not parse: " + printed + "\n  " + second.error().message;
  // Printing must keep the meaning: the reparsed tree must equal the first one, not just parse.
  if (!(*second == *first)) return "printed text parses to another tree: " + printed;
  const std::string again = to_sql(*second);
  // The printer must be stable, so printing the reparsed tree gives exactly the same text.
  if (again != printed)
    return "prints differently the second time: " + printed + "\n  then: " + again;
  return {};
}

std::string describe(const std::vector<Failure>& failures) {
  std::string text;
  // Shows at most the first eight failures so the message stays short.
  for (std::size_t i = 0; i < failures.size() && i < 8; ++i)
    text += "\n" + failures[i].text + "\n  " + failures[i].problem;
  return text;
}

class RandomRoundTrip : public ::testing::TestWithParam<std::string_view> {};

TEST_P(RandomRoundTrip, ExpressionsAndSelects) {
  // The result is dereferenced directly, so each dialect name in the instantiation list has to
  // resolve.
  const Dialect& dialect = *dialect_by_name(GetParam());
  // Adding the dialect id gives each dialect its own fixed stream, so a rerun produces the same
  // texts.
  SqlWriter writer(dialect, 20261214u + static_cast<std::uint32_t>(dialect.id));
  std::vector<Failure> failures;
  // The statements come from the same writer after the 300 expressions, so their texts depend on
  // those earlier draws.
  for (int i = 0; i < 300; ++i) {
    const std::string text = writer.expression();
    std::string problem =
        round_trip_problem(text, [&](std::string_view t) { return parse_expression(t, dialect); });
    if (!problem.empty()) failures.push_back({text, std::move(problem)});
  }
  for (int i = 0; i < 100; ++i) {
    const std::string text = writer.select_statement();
    std::string problem =
        round_trip_problem(text, [&](std::string_view t) -> std::expected<Statement, ParseError> {
          auto parsed = parse_statements(t, dialect);
          if (!parsed) return std::unexpected(parsed.error());
          // Reports any count other than one as a syntax error, so an extra or missing statement
          // fails like a parse error.
          if (parsed->size() != 1)
            return std::unexpected(ParseError{ParseErrorKind::Syntax, "not one statement", {}});
          return std::move(parsed->front());
        });
    if (!problem.empty()) failures.push_back({text, std::move(problem)});
  }
  // Failures are collected rather than asserted one by one, so a single run reports all of them
  // for the dialect.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures in " << dialect.name
                                << describe(failures);
}

// Sixteen dialect names, each run as its own test instance.
INSTANTIATE_TEST_SUITE_P(Dialects, RandomRoundTrip,
                         ::testing::Values("generic", "postgres", "ansi", "snowflake", "oracle",
                                           "duckdb", "mysql", "sqlite", "bigquery", "redshift",
                                           "hive", "spark", "databricks", "mssql", "teradata",
                                           "clickhouse"));

}  // namespace
}  // namespace kivsql
