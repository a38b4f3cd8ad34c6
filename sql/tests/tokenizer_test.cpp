// Tokenizing: kinds and values in every dialect, keywords, locations and errors.

#include "kivsql/tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivsql {
namespace {

// Shorthand that turns a dialect id into its Dialect, used by every table below.
const Dialect& D(DialectId id) { return dialect_by_id(id); }

// gtest evaluates the streamed message only when the expectation fails, so tokens.error() is read
// only on failure. An empty vector is returned then, and callers simply see no tokens.
std::vector<Token> lex(std::string_view text, const Dialect& dialect) {
  auto tokens = tokenize(text, dialect);
  EXPECT_TRUE(tokens.has_value()) << text << ": " << tokens.error().message;
  return tokens.has_value() ? *tokens : std::vector<Token>{};
}

// A compact picture of the tokens, whitespace left out: w:word (with its
// quote before the value when quoted), n:number, s:string value, p:placeholder,
// c:comment source, ?:unknown character, o:operator of no fixed kind;
// punctuation as its spelling.
std::string picture(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    std::string item;
    // Whitespace and Eof are skipped, so a picture never shows blanks or the end marker. Words,
    // numbers, strings and placeholders show their resolved value(). Comments, unknown characters
    // and free-form operators show their source as written.
    switch (token.kind) {
      case TokenKind::Whitespace:
      case TokenKind::Eof: continue;
      case TokenKind::Word:
        item = "w:";
        // Only the opening quote mark is shown. For example, the PostgreSQL name "My ""Col"""
        // pictures as w:"My "Col", with the doubled quotes already resolved.
        if (token.quote == QuoteStyle::Double) item += '"';
        if (token.quote == QuoteStyle::Backtick) item += '`';
        if (token.quote == QuoteStyle::Bracket) item += '[';
        item += token.value();
        break;
      case TokenKind::Number: item = "n:" + token.value(); break;
      case TokenKind::String: item = "s:" + token.value(); break;
      case TokenKind::Placeholder: item = "p:" + token.value(); break;
      case TokenKind::LineComment:
      case TokenKind::BlockComment: item = "c:" + std::string(token.source); break;
      case TokenKind::Unknown: item = "?:" + std::string(token.source); break;
      case TokenKind::Operator: item = "o:" + std::string(token.source); break;
      // Every fixed kind, such as parentheses and the named operators, pictures as its spelling.
      // An input made only of those kinds pictures as itself.
      default: item = std::string(spelling(token.kind)); break;
    }
    // Items are joined by single spaces, with none before the first item.
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

// One tokenizer check: the dialect, the input text, and the picture the tokens must give.
struct PictureCase {
  DialectId dialect;
  std::string_view text;
  std::string_view expected;
};

// The failure message names the dialect as well as the text, since the same text pictures
// differently per dialect.
void expect_pictures(const std::vector<PictureCase>& cases) {
  for (const PictureCase& c : cases) {
    EXPECT_EQ(picture(lex(c.text, D(c.dialect))), c.expected)
        << D(c.dialect).name << ": " << c.text;
  }
}

// An exponent needs digits, so 1e+ gives n:1 w:e + rather than one number. ANSI and generic text
// lack some prefixes: 0x1F there is n:0 followed by the word x1F. Generic also has no digit
// separators, so 1_000 splits into n:1 and w:_000. PostgreSQL keeps malformed separators and
// prefixes such as 1_ or 0b2 inside one number token.
TEST(Tokenize, WordsAndNumbers) {
  expect_pictures({
      {DialectId::Generic, "SELECT a, b1$x FROM t", "w:SELECT w:a , w:b1$x w:FROM w:t"},
      {DialectId::Generic, "_a $a", "w:_a p:$a"},
      {DialectId::Generic, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
       "w:caf\xC3\xA9 w:\xE6\x97\xA5\xE6\x9C\xAC"},
      {DialectId::Generic, "1 1.5 .5 1. 1e-3 1E+10 2.5e3",
       "n:1 n:1.5 n:.5 n:1. n:1e-3 n:1E+10 n:2.5e3"},
      {DialectId::Generic, "1e 1e+ 1ex", "n:1 w:e n:1 w:e + n:1 w:ex"},
      {DialectId::Generic, "0x1F 0X0a", "n:0x1F n:0X0a"},
      {DialectId::Ansi, "0x1F", "n:0 w:x1F"},
      {DialectId::Generic, "0xg", "n:0 w:xg"},
      // PostgreSQL and DuckDB: digit separators and base prefixes; a
      // separator or prefix that does not fit stays in the number, never
      // splits into a number and an alias.
      {DialectId::PostgreSql, "1_000_000 0b101 0o17 0x1F 0X1_f 1_0.2_5e1_0",
       "n:1_000_000 n:0b101 n:0o17 n:0x1F n:0X1_f n:1_0.2_5e1_0"},
      {DialectId::DuckDb, "1_000_000 0b101 0o17 0x1F", "n:1_000_000 n:0b101 n:0o17 n:0x1F"},
      {DialectId::PostgreSql, "1_ 1__0 0x 0b2 0b1_ 1e5 t.x_1",
       "n:1_ n:1__0 n:0x n:0b2 n:0b1_ n:1e5 w:t . w:x_1"},
      {DialectId::Generic, "1_000 0b101 0o17", "n:1 w:_000 n:0 w:b101 n:0 w:o17"},
      {DialectId::ClickHouse, "t.1 f(x).2 a[1].3", "w:t . n:1 w:f ( w:x ) . n:2 w:a [ n:1 ] . n:3"},
      {DialectId::Generic, "x .5 (.5)", "w:x n:.5 ( n:.5 )"},
      {DialectId::Generic, "a.b.c", "w:a . w:b . w:c"},
  });
}

// A doubled closing quote inside a quoted name stands for one quote character, so MsSql [a]]b]
// becomes the word a]b. PostgreSQL has no backtick names, so `x` gives two unknown characters
// around a word.
TEST(Tokenize, QuotedWordsPerDialect) {
  expect_pictures({
      {DialectId::PostgreSql, R"("My ""Col""")", R"(w:"My "Col")"},
      {DialectId::Generic, "`a``b` \"c\"", "w:`a`b w:\"c"},
      {DialectId::MySql, "`t`.`c`", "w:`t . w:`c"},
      {DialectId::BigQuery, "`project.dataset.table`", "w:`project.dataset.table"},
      {DialectId::MsSql, "[a]]b].[c d]", "w:[a]b . w:[c d"},
      {DialectId::Sqlite, "[x] `y` \"z\"", "w:[x w:`y w:\"z"},
      {DialectId::PostgreSql, "a[1]", "w:a [ n:1 ]"},
      {DialectId::PostgreSql, "`x`", "?:` w:x ?:`"},
  });
}

// PostgreSQL takes N, X, B and E as string prefixes, but U'u' is the word U followed by a string,
// since U needs &. In MySQL, E is a word and double quotes make strings. A dollar-quoted string
// ends only at its own tag, so $$ inside $tag$...$tag$ stays content. ANSI has no dollar strings
// and gives two unknown characters.
TEST(Tokenize, StringForms) {
  expect_pictures({
      {DialectId::Generic, "'it''s' ''", "s:it's s:"},
      {DialectId::PostgreSql, "N'n' X'0F' B'01' E'e' U'u'", "s:n s:0F s:01 s:e w:U s:u"},
      {DialectId::MySql, "E'e' \"dq\"", "w:E s:e s:dq"},
      {DialectId::Hive, "\"a\" 'b'", "s:a s:b"},
      {DialectId::Spark, "r'\\d' \"x\"", "s:\\d s:x"},
      {DialectId::Databricks, "R\"\\n\"", "s:\\n"},
      {DialectId::BigQuery, "b'x' rb'y' BR\"z\" '''a'b''' \"\"\"c\"\"d\"\"\"",
       "s:x s:y s:z s:a'b s:c\"\"d"},
      {DialectId::BigQuery, "'' \"\"", "s: s:"},
      {DialectId::PostgreSql, "$$a'b$$ $tag$x$$y$tag$ $t1$z$t1$", "s:a'b s:x$$y s:z"},
      {DialectId::Snowflake, "$$s$$ $1", "s:s p:$1"},
      {DialectId::Ansi, "$$", "?:$ ?:$"},
      {DialectId::PostgreSql, "'a' 'b'", "s:a s:b"},
  });
}

TEST(Tokenize, CommentsAreSingleTokens) {
  expect_pictures({
      {DialectId::Generic, "a -- x (y\nb", "w:a c:-- x (y w:b"},
      {DialectId::Generic, "a --", "w:a c:--"},
      {DialectId::Generic, "a/* ( ' */b", "w:a c:/* ( ' */ w:b"},
      {DialectId::PostgreSql, "/* a /* b */ c */x", "c:/* a /* b */ c */ w:x"},
      {DialectId::MySql, "/* a /* b */ c */", "c:/* a /* b */ w:c * /"},
      {DialectId::MySql, "# c\nx", "c:# c w:x"},
      {DialectId::MySql, "1--2\n1 -- 2\n", "n:1 - - n:2 n:1 c:-- 2"},
      {DialectId::BigQuery, "a # c", "w:a c:# c"},
      {DialectId::PostgreSql, "a # b", "w:a # w:b"},
      {DialectId::Generic, "/**/", "c:/**/"},
      {DialectId::Generic, "'--' \"/*\"", "s:-- w:\"/*"},
  });
}

// Oracle reads :name and :1 as placeholders while :: stays the cast token. MySQL has no $1
// placeholder and gives an unknown $ followed by the number 1. In PostgreSQL, := and => are
// operators between a name and its value.
TEST(Tokenize, Placeholders) {
  expect_pictures({
      {DialectId::Generic, "? ?1 $1 $23", "p:? p:?1 p:$1 p:$23"},
      {DialectId::Oracle, ":name :1 a::b", "p::name p::1 w:a :: w:b"},
      {DialectId::Sqlite, ":a @b ?3", "p::a p:@b p:?3"},
      {DialectId::MsSql, "@p @@rowcount", "p:@p p:@@rowcount"},
      {DialectId::BigQuery, "@p @@v", "p:@p p:@@v"},
      {DialectId::MySql, "@x := 1", "p:@x := n:1"},
      {DialectId::PostgreSql, "f(a := 1, b => 2)", "w:f ( w:a := n:1 , w:b => n:2 )"},
      {DialectId::Snowflake, "a:b", "w:a : w:b"},
      {DialectId::MySql, "$1", "?:$ n:1"},
  });
}

// In MsSql, # or ## followed by a name is part of one word, while a lone # stays its own token.
// ClickHouse reads # as a comment, and generic splits #t into # and a word.
TEST(Tokenize, HashNamesInMsSql) {
  expect_pictures({
      {DialectId::MsSql, "SELECT * FROM #t JOIN ##g ON #t.a = 1 # 2",
       "w:SELECT * w:FROM w:#t w:JOIN w:##g w:ON w:#t . w:a = n:1 # n:2"},
      {DialectId::ClickHouse, "SELECT 1 # note", "w:SELECT n:1 c:# note"},
      {DialectId::Generic, "#t", "# w:t"},
  });
}

// Every fixed operator is one token that pictures as its spelling, so these texts picture as
// themselves. MySQL lacks <@, so a<@b gives < and the placeholder @b. // is one token in DuckDB
// but two slashes in generic.
TEST(Tokenize, EveryOperator) {
  expect_pictures({
      {DialectId::PostgreSql,
       "+ - * / % ^ || :: : . , ; ( ) [ ] { } = == <> != < <= > >= <=> => := -> ->>",
       "+ - * / % ^ || :: : . , ; ( ) [ ] { } = == <> != < <= > >= <=> => := -> ->>"},
      {DialectId::PostgreSql, "#> #>> #- @> <@ @@ @? ?| ?& && & | ! << >> @ #",
       "#> #>> #- @> <@ @@ @? ?| ?& && & | ! << >> @ #"},
      {DialectId::PostgreSql, "~ ~* !~ !~* ~~ ~~* !~~ !~~*", "~ ~* !~ !~* ~~ ~~* !~~ !~~*"},
      {DialectId::PostgreSql, "a<@b a@>b a->>'k'", "w:a <@ w:b w:a @> w:b w:a ->> s:k"},
      {DialectId::MySql, "a<@b", "w:a < p:@b"},
      {DialectId::MySql, "~~x !~x", "~ ~ w:x ! ~ w:x"},
      {DialectId::DuckDb, "a // b", "w:a // w:b"},
      {DialectId::Generic, "a // b", "w:a / / w:b"},
      {DialectId::Generic, "a<>b<=c>=d<=>e", "w:a <> w:b <= w:c >= w:d <=> w:e"},
      {DialectId::Generic, "x::INT", "w:x :: w:INT"},
      {DialectId::Generic, "\\ \x01", "?:\\ ?:\x01"},
  });
}

// Keyword lookup ignores case, but a quoted word, a longer word such as selects, and a word with a
// leading underscore are not keywords. The keyword is stored on each Word token when it is lexed.
TEST(Tokenize, KeywordsAreClassifiedOnce) {
  auto tokens =
      lex("select SeLeCt \"select\" selects current_timestamp _select Int4", D(DialectId::Generic));
  std::vector<Keyword> keywords;
  for (const Token& t : tokens)
    if (t.kind == TokenKind::Word) keywords.push_back(t.keyword);
  // One entry per word, in order. Whitespace tokens were filtered out above.
  EXPECT_EQ(keywords, (std::vector<Keyword>{Keyword::Select, Keyword::Select, Keyword::NotAKeyword,
                                            Keyword::NotAKeyword, Keyword::CurrentTimestamp,
                                            Keyword::NotAKeyword, Keyword::Int4}));
  // Indices here count the whitespace tokens too, so tokens[4] is the quoted "select", which must
  // not match the keyword.
  EXPECT_TRUE(tokens[0].is(Keyword::Select));
  EXPECT_FALSE(tokens[4].is(Keyword::Select));
}

// Walks the Keyword values from Abs through Zone by their underlying number. Each must have a
// non-empty spelling that maps back to the same keyword, both as spelled and lowercased.
TEST(Keywords, EverySpellingRoundTrips) {
  for (auto k = static_cast<std::uint16_t>(Keyword::Abs);
       k <= static_cast<std::uint16_t>(Keyword::Zone); ++k) {
    auto keyword = static_cast<Keyword>(k);
    std::string spelling(keyword_spelling(keyword));
    ASSERT_FALSE(spelling.empty());
    EXPECT_EQ(keyword_from_word(spelling), keyword) << spelling;
    // std::tolower takes its argument as unsigned char, because a negative char value would be
    // outside its allowed range.
    for (char& c : spelling) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(keyword_from_word(spelling), keyword) << spelling;
  }
  // The empty word, a trailing underscore and a one-byte-short prefix are not keywords, and
  // NotAKeyword itself spells as the empty string.
  EXPECT_EQ(keyword_from_word(""), Keyword::NotAKeyword);
  EXPECT_EQ(keyword_from_word("SELECT_"), Keyword::NotAKeyword);
  EXPECT_EQ(keyword_from_word("SELEC"), Keyword::NotAKeyword);
  EXPECT_EQ(keyword_spelling(Keyword::NotAKeyword), "");
}

// Words differing from a keyword by one byte, a byte more or a byte less.
std::vector<std::string> near_misses(std::string_view spelling) {
  // For AS, the list is ASX, AS_, AS$, AS1, XAS, _AS, A, QS and AQ, which is six fixed variants,
  // one shortening and one per byte. The expected keyword always comes from keyword_from_word, so
  // a miss that happens to be another keyword is still judged correctly.
  std::vector<std::string> words;
  std::string word(spelling);
  words.push_back(word + "X");
  words.push_back(word + "_");
  words.push_back(word + "$");
  words.push_back(word + "1");
  words.push_back("X" + word);
  words.push_back("_" + word);
  // A one-byte keyword is not shortened, since that would leave the empty word.
  if (word.size() > 1) words.push_back(word.substr(0, word.size() - 1));
  for (std::size_t i = 0; i < word.size(); ++i) {
    std::string changed = word;
    // A byte already equal to Q becomes Z instead, so each changed word really differs from the
    // keyword.
    changed[i] = changed[i] == 'Q' ? 'Z' : 'Q';
    words.push_back(changed);
  }
  return words;
}

// The lexer looks keywords up on its own (with whole-word loads where the
// text goes on, byte by byte near its end): for every keyword, in three
// cases, and for near misses, wherever the word stands, a lexed word carries
// what keyword_from_word says.
TEST(Keywords, LexedWordsAgreeWithKeywordFromWord) {
  // Gives the keyword of the first Word token in the text, or nothing when no word was lexed.
  // Nothing never equals a Keyword, so such a text fails the comparison.
  auto lexed_keyword = [](const std::string& text, const Dialect& dialect) {
    auto tokens = tokenize(text, dialect);
    EXPECT_TRUE(tokens.has_value()) << text;
    for (const Token& t : tokens.value_or(std::vector<Token>{}))
      if (t.kind == TokenKind::Word) return std::optional<Keyword>(t.keyword);
    return std::optional<Keyword>();
  };
  // Forty trailing spaces keep the word well away from the end of the text. The bare word and the
  // "1 word;" forms put it at or near the end instead.
  const std::string padding(40, ' ');
  for (auto k = static_cast<std::uint16_t>(Keyword::Abs);
       k <= static_cast<std::uint16_t>(Keyword::Zone); ++k) {
    const std::string upper(keyword_spelling(static_cast<Keyword>(k)));
    std::string lower = upper;
    std::string mixed = upper;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(upper[i])));
      // Odd positions are lowercased, so SELECT becomes SeLeCt.
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    std::vector<std::string> words = {upper, lower, mixed};
    for (const std::string& miss : near_misses(upper)) words.push_back(miss);
    for (const std::string& miss : near_misses(lower)) words.push_back(miss);
    // A two-byte character glued to the word makes it a longer word, which keyword_from_word and
    // the lexer must both decide the same way.
    words.push_back(lower + "\xC3\xA9");
    for (const std::string& word : words) {
      const Keyword expected = keyword_from_word(word);
      for (const Dialect* dialect : all_dialects()) {
        // The four placements are alone, followed by padding, after a number, and between a number
        // and a semicolon.
        for (const std::string& text : {word, word + padding, "1 " + word, "1 " + word + ";"}) {
          EXPECT_EQ(lexed_keyword(text, *dialect), expected)
              << dialect->name << ": \"" << text << '"';
        }
      }
    }
    // Guards the test itself, so that the case variants really are the keyword and are not misses
    // judged as NotAKeyword.
    EXPECT_EQ(keyword_from_word(upper), static_cast<Keyword>(k));
    EXPECT_EQ(keyword_from_word(mixed), static_cast<Keyword>(k));
  }
}

// keyword_from_word takes any bytes: one that differs from a keyword's only
// in its top bit or in its case bit is another word unless it is a letter.
TEST(Keywords, OnlyLettersFoldTheirCase) {
  for (auto k = static_cast<std::uint16_t>(Keyword::Abs);
       k <= static_cast<std::uint16_t>(Keyword::Zone); ++k) {
    const std::string spelling(keyword_spelling(static_cast<Keyword>(k)));
    for (std::size_t i = 0; i < spelling.size(); ++i) {
      std::string high = spelling;
      // Setting or clearing the top bit moves the byte out of ASCII, so the word can never match a
      // keyword.
      high[i] = static_cast<char>(high[i] ^ 0x80);
      EXPECT_EQ(keyword_from_word(high), Keyword::NotAKeyword) << spelling << " at " << i;
      std::string flipped = spelling;
      // 0x20 is the ASCII case bit. 'S' ^ 0x20 is 's', a match, but '_' (0x5F) becomes 0x7F and
      // '4' (0x34) becomes 0x14, which are different bytes that must not fold.
      flipped[i] = static_cast<char>(flipped[i] ^ 0x20);
      const bool letter = std::isalpha(static_cast<unsigned char>(spelling[i])) != 0;
      EXPECT_EQ(keyword_from_word(flipped), letter ? static_cast<Keyword>(k) : Keyword::NotAKeyword)
          << spelling << " at " << i;
    }
    // A trailing NUL is part of the string's length, so the lookup must compare the whole length
    // and not stop at the NUL.
    EXPECT_EQ(keyword_from_word(spelling + std::string(1, '\0')), Keyword::NotAKeyword);
  }
}

// value is the token's text with quotes and escapes resolved, and content is the text between the
// quotes as written.
struct ValueCase {
  DialectId dialect;
  std::string_view text;  // one token
  std::string_view value;
  std::string_view content;
};

// PostgreSQL and DuckDB read a run of operator characters as one operator,
// as PostgreSQL's lexer does; the runs that spell a fixed kind keep it.
TEST(Tokenize, FreeFormOperators) {
  // Free-form runs apply only in PostgreSQL and DuckDB, while generic splits <-> and !! into fixed
  // tokens. A run ends at a comment start, so + followed by -- gives + and a comment. A trailing ?
  // is split off as a placeholder, and a trailing sign joins only runs such as !=, @, ^ or ||, so
  // >= followed by - stays two tokens.
  expect_pictures({
      {DialectId::PostgreSql, "a~<=~b a<->b a##b a<=b a->>b a!~~*b a?|b a@?b",
       "w:a o:~<=~ w:b w:a o:<-> w:b w:a o:## w:b w:a <= w:b w:a ->> w:b w:a !~~* w:b w:a ?| w:b "
       "w:a @? w:b"},
      {DialectId::PostgreSql, "|/x ||/x !!x @-@ p ?-| q",
       "o:|/ w:x o:||/ w:x o:!! w:x o:@-@ w:p o:?-| w:q"},
      // A trailing + or - is the next token's, unless the operator holds a
      // character that no standard operator has.
      {DialectId::PostgreSql, "a*-1 a<-1 a=+1 a>=-1 a!=-1 a@-1 2^-1 a||-b",
       "w:a * - n:1 w:a < - n:1 w:a = + n:1 w:a >= - n:1 w:a o:!=- n:1 w:a o:@- n:1 n:2 o:^- n:1 "
       "w:a o:||- w:b"},
      // The run stops at a comment.
      {DialectId::PostgreSql, "a+--c\nb a*/*c*/b a<@--c\nb",
       "w:a + c:--c w:b w:a * c:/*c*/ w:b w:a <@ c:--c w:b"},
      // A trailing ? stays a placeholder.
      {DialectId::PostgreSql, "a=? -? a<>? a??", "w:a = p:? - p:? w:a <> p:? w:a p:? p:?"},
      {DialectId::PostgreSql, "a//b", "w:a o:// w:b"},
      {DialectId::DuckDb, "a//b a<->b", "w:a // w:b w:a o:<-> w:b"},
      {DialectId::Generic, "a<->b a!!b", "w:a < -> w:b w:a ! ! w:b"},
  });
}

// UESCAPE 'c' after a U&'...' string sets its escape character; the clause
// stays two tokens of its own.
TEST(Tokenize, UnicodeEscapeStrings) {
  // With UESCAPE '!', a backslash is an ordinary character, so \+000061 stays literal in the
  // value. UESCAPEx is a different word and leaves the default escape in force. MySQL has no U&
  // form and gives the word U, &, and a string.
  expect_pictures({
      {DialectId::PostgreSql, R"(U&'d!0061t\+000061' UESCAPE '!')",
       R"(s:dat\+000061 w:UESCAPE s:!)"},
      {DialectId::PostgreSql, R"(U&' \' uescape  '!' x)", R"(s: \ w:uescape s:! w:x)"},
      {DialectId::PostgreSql, R"(U&'a\\b''c' AS x)", R"(s:a\b'c w:AS w:x)"},
      {DialectId::PostgreSql, R"(U&'\0061' UESCAPEx)", R"(s:a w:UESCAPEx)"},
      // U&"name" is a quoted name with the same escapes.
      {DialectId::PostgreSql, R"(U&"d\0061t\+000061" u&"a!0062""c" UESCAPE '!')",
       R"(w:"data w:"ab"c w:UESCAPE s:!)"},
      {DialectId::DuckDb, R"(U&"\00e9")", "w:\"\xC3\xA9"},
      {DialectId::MySql, R"(U&"x")", "w:U & s:x"},
  });
}

TEST(TokenValue, ResolvesQuotesAndEscapes) {
  const ValueCase cases[] = {
      {DialectId::Generic, "'it''s'", "it's", "it''s"},
      {DialectId::PostgreSql, R"('a\nb')", R"(a\nb)", R"(a\nb)"},
      {DialectId::MySql, R"('a\nb\tc\\d\'e''f')", "a\nb\tc\\d'e'f", R"(a\nb\tc\\d\'e''f)"},
      {DialectId::MySql, R"('100\%\_')", R"(100\%\_)", R"(100\%\_)"},
      {DialectId::MySql, R"("say \"hi\" ""x""")", R"(say "hi" "x")", R"(say \"hi\" ""x"")"},
      {DialectId::PostgreSql, R"(E'\x41\101\u00e9\%')", "AA\xC3\xA9%", R"(\x41\101\u00e9\%)"},
      {DialectId::PostgreSql, R"(e'\U0001F600')", "\xF0\x9F\x98\x80", R"(\U0001F600)"},
      // A surrogate pair written as two escapes is one code point.
      {DialectId::PostgreSql, R"(E'\ud83d\uDE00')", "\xF0\x9F\x98\x80", R"(\ud83d\uDE00)"},
      {DialectId::PostgreSql, R"(U&'d\0061t\+000061')", "data", R"(d\0061t\+000061)"},
      {DialectId::PostgreSql, R"(U&'\D83D\de00\\''\00e9')", "\xF0\x9F\x98\x80\\'\xC3\xA9",
       R"(\D83D\de00\\''\00e9)"},
      {DialectId::DuckDb, R"(u&'\0061')", "a", R"(\0061)"},
      {DialectId::BigQuery, R"(r'a\'b')", R"(a\'b)", R"(a\'b)"},
      {DialectId::BigQuery, R"('''a''b\'c''')", "a''b'c", R"(a''b\'c)"},
      {DialectId::BigQuery, R"(b"\x00")", std::string_view("\0", 1), R"(\x00)"},
      // \NNN is octal where backslashes escape, but MySQL has no octal
      // escapes: its \0 is NUL and the digits after it are characters.
      {DialectId::Snowflake, R"('\0123\101')", "\n3A", R"(\0123\101)"},
      {DialectId::MySql, R"('\0123\101')",
       std::string_view("\0"
                        "123"
                        "101",
                        7),
       R"(\0123\101)"},
      {DialectId::MySql, R"('a\0\08')",
       std::string_view("a\0\0"
                        "8",
                        4),
       R"(a\0\08)"},
      {DialectId::PostgreSql, "$$a''b$$", "a''b", "a''b"},
      {DialectId::PostgreSql, "$fn$ $ $fn$", " $ ", " $ "},
      {DialectId::PostgreSql, "N'x'", "x", "x"},
      {DialectId::PostgreSql, R"("a""b")", R"(a"b)", R"(a""b)"},
      {DialectId::MySql, "`a``b`", "a`b", "a``b"},
      {DialectId::MsSql, "[a]]b]", "a]b", "a]]b"},
      {DialectId::Generic, "abc", "abc", "abc"},
      {DialectId::Generic, "1.5e3", "1.5e3", "1.5e3"},
  };
  // Each text is a single token, so its value and its as-written content can both be compared.
  for (const ValueCase& c : cases) {
    auto tokens = lex(c.text, D(c.dialect));
    // Two tokens means the one token of the text plus the Eof.
    ASSERT_EQ(tokens.size(), 2u) << c.text;
    EXPECT_EQ(tokens[0].value(), c.value) << c.text;
    EXPECT_EQ(tokens[0].content(), c.content) << c.text;
    // A token with no escapes must resolve to exactly its content.
    if (!tokens[0].escaped) {
      EXPECT_EQ(tokens[0].value(), tokens[0].content()) << c.text;
    }
  }
}

// Every form encloses the same content a, so only the recorded quote style, prefix and backslash
// flag tell them apart. The flag is set for MySQL plain strings, PostgreSQL E strings and BigQuery
// non-raw strings.
TEST(TokenValue, RecordsStringForm) {
  struct FormCase {
    DialectId dialect;
    std::string_view text;
    StringQuote quote;
    StringPrefix prefix;
    bool backslash_escapes;
  };
  const FormCase cases[] = {
      {DialectId::Generic, "'a'", StringQuote::Single, StringPrefix::None, false},
      {DialectId::MySql, "'a'", StringQuote::Single, StringPrefix::None, true},
      {DialectId::MySql, "\"a\"", StringQuote::Double, StringPrefix::None, true},
      {DialectId::PostgreSql, "E'a'", StringQuote::Single, StringPrefix::Escape, true},
      {DialectId::PostgreSql, "n'a'", StringQuote::Single, StringPrefix::National, false},
      {DialectId::PostgreSql, "x'a'", StringQuote::Single, StringPrefix::Hex, false},
      {DialectId::PostgreSql, "b'a'", StringQuote::Single, StringPrefix::Binary, false},
      {DialectId::PostgreSql, "$t$a$t$", StringQuote::Dollar, StringPrefix::None, false},
      {DialectId::BigQuery, "R'''a'''", StringQuote::TripleSingle, StringPrefix::Raw, false},
      {DialectId::BigQuery, "bR\"\"\"a\"\"\"", StringQuote::TripleDouble, StringPrefix::RawBinary,
       false},
      {DialectId::BigQuery, "B'a'", StringQuote::Single, StringPrefix::Binary, true},
      {DialectId::Oracle, "q'[a]'", StringQuote::QDelimited, StringPrefix::Q, false},
      {DialectId::Oracle, "Q'!a!'", StringQuote::QDelimited, StringPrefix::Q, false},
  };
  for (const FormCase& c : cases) {
    auto tokens = lex(c.text, D(c.dialect));
    ASSERT_EQ(tokens.size(), 2u) << c.text;
    EXPECT_EQ(tokens[0].kind, TokenKind::String) << c.text;
    EXPECT_EQ(tokens[0].string_quote, c.quote) << c.text;
    EXPECT_EQ(tokens[0].string_prefix, c.prefix) << c.text;
    EXPECT_EQ(tokens[0].backslash_escapes, c.backslash_escapes) << c.text;
    EXPECT_EQ(tokens[0].content(), "a") << c.text;
  }
}

// The byte offset of a (line, column) position: walk the text character by
// character; a line feed starts the next line at column 1, every other
// character adds a column. The position just past the end maps to the size.
std::optional<std::size_t> position_offset(std::string_view text, Location wanted) {
  Location at{1, 1};
  std::size_t i = 0;
  while (i < text.size()) {
    if (at == wanted) return i;
    auto lead = static_cast<unsigned char>(text[i]);
    // The character length is read from the lead byte, so i must land on lead bytes, which holds
    // for valid UTF-8. For example, a two-byte character adds 2 bytes but only one column.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
    i += length;
  }
  // A position just past the last character maps to the text size. Any position not reached, such
  // as a column beyond the line's end, gives nothing.
  if (at == wanted) return text.size();
  return std::nullopt;
}

// Tokens tile the text: they are contiguous in bytes and positions, their
// sources concatenate to the text, and every start and end maps back to its
// byte offset.
void expect_tiling(std::string_view text, const Dialect& dialect) {
  // lex tokenizes the text afresh, so callers that already tokenized it pay twice in exchange for
  // one shared check.
  auto tokens = lex(text, dialect);
  ASSERT_FALSE(tokens.empty());
  std::string joined;
  std::uint32_t byte = 0;
  Location position{1, 1};
  for (const Token& t : tokens) {
    // Each token must start where the previous one ended, in bytes and in line and column, with no
    // gaps or overlaps.
    EXPECT_EQ(t.byte_begin, byte) << text;
    EXPECT_EQ(t.span.start, position) << text;
    // source must be the very bytes of the text between the token's byte offsets.
    EXPECT_EQ(t.source, text.substr(t.byte_begin, t.byte_end - t.byte_begin)) << text;
    // Both ends of the span must convert back to the token's byte offsets under the character
    // counting of position_offset.
    EXPECT_EQ(position_offset(text, t.span.start), t.byte_begin) << text;
    EXPECT_EQ(position_offset(text, t.span.end), t.byte_end) << text;
    joined += t.source;
    byte = t.byte_end;
    position = t.span.end;
  }
  EXPECT_EQ(joined, text);
  // The last token is Eof at the text's size, so an empty text still gives one token.
  EXPECT_EQ(tokens.back().kind, TokenKind::Eof);
  EXPECT_EQ(tokens.back().byte_begin, text.size());
}

TEST(TokenLocations, TileTheTextInEveryDialect) {
  const std::string_view texts[] = {
      "",
      "SELECT a,\n\tb -- note \xC3\xA9\r\nFROM t /* multi\nline \xE6\x97\xA5 */ WHERE x = 'a\nb'",
      "\xC3\xBC grad(x) + \xF0\x9F\x98\x80 - \"\xC3\xA9\" || 'caf\xC3\xA9'\n\n  .5e1;",
      "\r\r\n\t  \f\v x",
      "a?b@c:d$e#f!g~h",
  };
  // Every dialect must tile every text, including the empty one, CR and LF mixes, form feeds and
  // multibyte characters.
  for (const Dialect* dialect : all_dialects())
    for (std::string_view text : texts) expect_tiling(text, *dialect);
}

// Texts assembled from the characters that start or end tokens: every
// dialect either tokenizes them into a tiling or reports an error, and never
// reads outside the text (the sanitizer build checks that).
TEST(TokenLocations, TileArbitraryTexts) {
  const std::string_view pieces[] = {
      "'", "\"", "`",  "[",  "]",  "$",  "$$", "$t$", "#", "-",        "--",
      "/", "*",  "/*", "*/", "\\", "\n", "\r", "\t",  " ", "\xC3\xA9", "\xF0\x9F\x98\x80",
      "?", ":",  "@",  "@@", "!",  "~",  "<",  ">",   "=", "|",        "&",
      ".", "0",  "1e", "x",  "0x", "E",  "N",  "r",   "b", "'''",      "a",
      "_",
  };
  // A fixed seed makes every run build the same 400 texts.
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    // The upper 16 bits are returned, so next() yields values from 0 to 65535.
    return state >> 16;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // Each text has 0 to 23 pieces, so empty texts are among them.
    const int length = static_cast<int>(next() % 24);
    for (int i = 0; i < length; ++i) text += pieces[next() % std::size(pieces)];
    for (const Dialect* dialect : all_dialects()) {
      auto tokens = tokenize(text, *dialect);
      // A failed tokenize passes only when its error location is a real position in the text.
      if (!tokens) {
        EXPECT_TRUE(position_offset(text, tokens.error().location).has_value()) << text;
        continue;
      }
      expect_tiling(text, *dialect);
      // Resolving every token's value exercises the escape decoding on each. The result is
      // discarded.
      for (const Token& t : *tokens) (void)t.value();
    }
  }
}

struct LocationCase {
  std::string_view text;
  std::string_view token;  // source of the token to find (first match)
  Location start;
  Location end;
};

TEST(TokenLocations, CountCharactersAndLines) {
  // Columns count characters, not bytes. A two-byte or four-byte character takes one column, and a
  // string spanning a line ends on the next line.
  const LocationCase cases[] = {
      {"abc\ngrad(x)", "grad", {2, 1}, {2, 5}},
      {"\tx", "x", {1, 2}, {1, 3}},
      {"a\r\nb", "b", {2, 1}, {2, 2}},
      {"a\rb", "b", {1, 3}, {1, 4}},
      {"\xC3\xBC grad(x)", "grad", {1, 3}, {1, 7}},
      {"\xF0\x9F\x98\x80x + y", "y", {1, 6}, {1, 7}},
      {"'a\nb' c", "'a\nb'", {1, 1}, {2, 3}},
      {"'a\nb' c", "c", {2, 4}, {2, 5}},
      {"/* \xC3\xA9\n\xC3\xA9 */x", "x", {2, 5}, {2, 6}},
      {"-- \xC3\xA9\nx", "-- \xC3\xA9", {1, 1}, {1, 5}},
      {"\"\xC3\xA9\xC3\xA9\" y", "y", {1, 6}, {1, 7}},
      {"a\n\n\nb", "b", {4, 1}, {4, 2}},
  };
  for (const LocationCase& c : cases) {
    auto tokens = lex(c.text, D(DialectId::Generic));
    // find_if takes the first token whose source equals the wanted text.
    auto found = std::find_if(tokens.begin(), tokens.end(),
                              [&](const Token& t) { return t.source == c.token; });
    ASSERT_NE(found, tokens.end()) << c.text;
    EXPECT_EQ(found->span.start, c.start) << c.text;
    EXPECT_EQ(found->span.end, c.end) << c.text;
  }
}

TEST(TokenLocations, ByteOffsetsOfAMarkerAfterAMultibyteCharacter) {
  // A marker at column 3 of a line starting with a 2-byte character and a
  // space starts 3 bytes into the line.
  const std::string_view text = "SELECT 1\n\xC3\xA9 grad(x, x)";
  auto tokens = lex(text, D(DialectId::Generic));
  auto grad =
      std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.source == "grad"; });
  ASSERT_NE(grad, tokens.end());
  EXPECT_EQ(grad->span.start, (Location{2, 3}));
  // "SELECT 1\n" is 9 bytes, and the two-byte character plus a space add 3 more, so grad starts at
  // byte 12.
  EXPECT_EQ(grad->byte_begin, 9u + 3u);
}

TEST(TokenLocations, EmptyTextIsOneEofToken) {
  auto tokens = lex("", D(DialectId::Generic));
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].kind, TokenKind::Eof);
  EXPECT_EQ(tokens[0].span, (Span{{1, 1}, {1, 1}}));
  EXPECT_EQ(describe(tokens[0]), "EOF");
}

TEST(Tokenize, BlankRunsAreOneToken) {
  auto tokens = lex("a \t\r\n\n b", D(DialectId::Generic));
  // The tokens are a, one blank run, b and Eof. Tabs, CR and LF join the same run.
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1].kind, TokenKind::Whitespace);
  EXPECT_EQ(tokens[1].source, " \t\r\n\n ");
  EXPECT_TRUE(tokens[1].is_trivia());
  EXPECT_EQ(tokens[1].span, (Span{{1, 2}, {3, 2}}));
}

struct ErrorCase {
  DialectId dialect;
  std::string_view text;
  TokenizeErrorKind kind;
  std::string_view message;
};

// The error location is where the unterminated form starts, not the end of the text. For example,
// the quote in SELECT 'abc is at column 8, and a two-byte character before a quote counts as one
// column.
TEST(TokenizeErrors, UnterminatedForms) {
  const ErrorCase cases[] = {
      {DialectId::Generic, "SELECT 'abc", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 8"},
      {DialectId::Generic, "SELECT\n  'it''s", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 2, Column: 3"},
      {DialectId::MySql, R"('abc\')", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 1"},
      {DialectId::MySql, "'abc\\", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(x E'a\')", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 3"},
      {DialectId::MySql, "\"abc", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 1"},
      {DialectId::Oracle, "x q'[a]", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 3"},
      {DialectId::BigQuery, "'''abc''", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 1"},
      {DialectId::Generic, "N'abc", TokenizeErrorKind::UnterminatedString,
       "Unterminated string literal at Line: 1, Column: 1"},
      {DialectId::PostgreSql, "\xC3\xA9 \"abc", TokenizeErrorKind::UnterminatedQuotedIdentifier,
       "Unterminated quoted identifier at Line: 1, Column: 3"},
      {DialectId::PostgreSql, "\"a\"\"", TokenizeErrorKind::UnterminatedQuotedIdentifier,
       "Unterminated quoted identifier at Line: 1, Column: 1"},
      {DialectId::MySql, "`abc", TokenizeErrorKind::UnterminatedQuotedIdentifier,
       "Unterminated quoted identifier at Line: 1, Column: 1"},
      {DialectId::MsSql, "[abc]]", TokenizeErrorKind::UnterminatedQuotedIdentifier,
       "Unterminated quoted identifier at Line: 1, Column: 1"},
      {DialectId::Generic, "a /* b", TokenizeErrorKind::UnterminatedBlockComment,
       "Unterminated block comment at Line: 1, Column: 3"},
      {DialectId::Generic, "/*/", TokenizeErrorKind::UnterminatedBlockComment,
       "Unterminated block comment at Line: 1, Column: 1"},
      {DialectId::PostgreSql, "/* /* */", TokenizeErrorKind::UnterminatedBlockComment,
       "Unterminated block comment at Line: 1, Column: 1"},
      // U&'...' knows \XXXX, \+XXXXXX and \\ only, and whole surrogate pairs.
      {DialectId::PostgreSql, R"(SELECT U&'\061')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 8"},
      {DialectId::PostgreSql, R"(U&'\+0061')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'\x')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'\d800')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'\db99\0061')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'\dc00')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'\+110000')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::DuckDb, R"(U&'\061')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      // UESCAPE names the escape character; a hex digit, + or a quote cannot be one.
      {DialectId::PostgreSql, R"(U&'!061' UESCAPE '!')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'+0061' uescape '+')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(U&'a' UESCAPE +)", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      // E'...' refuses half a surrogate pair, and \u with fewer than 4 digits.
      {DialectId::PostgreSql, R"(x E'\udb99')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 3"},
      {DialectId::PostgreSql, R"(E'\udb99\u0061')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(E'\ude00')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, R"(E'\u12')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, "SELECT u&\"d\\061t\"", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 8"},
      {DialectId::PostgreSql, R"(U&"\d800" UESCAPE '\')", TokenizeErrorKind::InvalidUnicodeEscape,
       "Invalid Unicode escape at Line: 1, Column: 1"},
      {DialectId::PostgreSql, "$$abc", TokenizeErrorKind::UnterminatedDollarString,
       "Unterminated dollar-quoted string at Line: 1, Column: 1"},
      {DialectId::PostgreSql, "x\n$t$abc$t", TokenizeErrorKind::UnterminatedDollarString,
       "Unterminated dollar-quoted string at Line: 2, Column: 1"},
      {DialectId::Snowflake, "$$a$", TokenizeErrorKind::UnterminatedDollarString,
       "Unterminated dollar-quoted string at Line: 1, Column: 1"},
  };
  // ASSERT stops at the first text that unexpectedly tokenizes, before error() is read on a
  // successful result.
  for (const ErrorCase& c : cases) {
    auto tokens = tokenize(c.text, D(c.dialect));
    ASSERT_FALSE(tokens.has_value()) << c.text;
    EXPECT_EQ(tokens.error().kind, c.kind) << c.text;
    EXPECT_EQ(tokens.error().message, c.message) << c.text;
  }
}

// Where a dialect lacks a form, the same bytes tokenize in some other way instead of failing.
TEST(TokenizeErrors, SameTextsAreFineWhereTheFormDoesNotExist) {
  expect_pictures({
      {DialectId::MySql, "/* /* */", "c:/* /* */"},
      {DialectId::MySql, "$$abc", "?:$ ?:$ w:abc"},
      {DialectId::PostgreSql, R"('abc\')", R"(s:abc\)"},
      {DialectId::PostgreSql, R"(E'\\udb99' '\udb99')", R"(s:\udb99 s:\udb99)"},
      {DialectId::DuckDb, R"(E'\udb99')", "s:udb99"},
      {DialectId::MySql, "U&'x'", "w:U & s:x"},
      {DialectId::Redshift, "U&'x'", "w:U & s:x"},
      {DialectId::Generic, "[abc", "[ w:abc"},
  });
}

// Punctuation and operator kinds spell as their text, while Eof, Word and Operator spell as words
// for messages.
TEST(TokenSpelling, NamesEveryKind) {
  EXPECT_EQ(spelling(TokenKind::LParen), "(");
  EXPECT_EQ(spelling(TokenKind::DoubleColon), "::");
  EXPECT_EQ(spelling(TokenKind::BangDoubleTildeStar), "!~~*");
  EXPECT_EQ(spelling(TokenKind::Eof), "end of input");
  EXPECT_EQ(spelling(TokenKind::Word), "word");
  EXPECT_EQ(spelling(TokenKind::Operator), "operator");
}

}  // namespace
}  // namespace kivsql
