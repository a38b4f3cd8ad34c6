// Session statements: SET, RESET, SHOW, and transaction control.

#include "parser_internal.h"

namespace kivsql::detail {

// The end of one value in a list: a comma, the end of the statement, or `close`.
bool Parser::at_value_end(std::size_t ahead, TokenKind close) const {
  return at(TokenKind::Comma, ahead) || at(TokenKind::Semicolon, ahead) ||
         at(TokenKind::Eof, ahead) || at(close, ahead);
}

// A setting's value: a bare word (on, off, ISO, LOCAL, csv) is kept as the
// word, since many of them cannot start an expression; anything else is an
// expression.
Expr Parser::parse_word_or_expr(TokenKind close) {
  if (at(TokenKind::Word) && at_value_end(1, close)) return Expr(ident_from(advance()));
  return parse_expr();
}

Set Parser::parse_set() {
  Set set;
  // SESSION / LOCAL / GLOBAL scope the setting when a name follows them.
  if (at(TokenKind::Word, 1) && !at(Keyword::To, 1)) {
    if (at(Keyword::Session) && !at(Keyword::Authorization, 1) && !at_word("CHARACTERISTICS", 1))
      set.scope = SetScope::Session;
    else if (at(Keyword::Local))
      set.scope = SetScope::Local;
    else if (at(Keyword::Global))
      set.scope = SetScope::Global;
    if (set.scope != SetScope::None) advance();
  }
  const bool named_form = !at(TokenKind::Eq, 1) && !at(Keyword::To, 1);
  if (named_form && accept_sequence({Keyword::Time, Keyword::Zone})) {
    set.kind = SetKind::TimeZone;
  } else if (named_form && accept_word("ROLE")) {
    set.kind = SetKind::Role;
  } else if (named_form && accept_word("NAMES")) {
    set.kind = SetKind::Names;
  } else if (accept_sequence({Keyword::Session, Keyword::Authorization})) {
    set.kind = SetKind::SessionAuthorization;
  } else if (named_form && at(Keyword::Transaction) && at_word("SNAPSHOT", 1)) {
    pos_ += 2;
    set.kind = SetKind::TransactionSnapshot;
  } else if (named_form && accept(Keyword::Transaction)) {
    set.kind = SetKind::Transaction;
    set.modes = parse_transaction_modes();
    return set;
  } else if (at(Keyword::Session) && at_word("CHARACTERISTICS", 1)) {
    pos_ += 2;
    expect(Keyword::As);
    expect(Keyword::Transaction);
    set.kind = SetKind::SessionCharacteristics;
    set.modes = parse_transaction_modes();
    return set;
  } else if (named_form && accept_word("CONSTRAINTS")) {
    set.kind = SetKind::Constraints;
    if (!accept(Keyword::All)) {
      do set.constraints.push_back(parse_object_name());
      while (accept(TokenKind::Comma));
    }
    if (accept(Keyword::Deferred))
      set.deferred = true;
    else
      expect(Keyword::Immediate);
    return set;
  } else {
    set.name = parse_object_name();
    if (accept(TokenKind::Eq))
      set.equals = true;
    else
      expect(Keyword::To);
  }
  if (accept(Keyword::Default)) {
    set.to_default = true;
    return set;
  }
  do set.values.push_back(parse_word_or_expr(TokenKind::Semicolon));
  while (accept(TokenKind::Comma));
  return set;
}

// RESET / SHOW: a setting's name, or one of the fixed forms of several words.
void Parser::parse_setting_name(ObjectName& name, std::string& words) {
  if (accept(Keyword::All)) {
    words = "ALL";
  } else if (accept_sequence({Keyword::Time, Keyword::Zone})) {
    words = "TIME ZONE";
  } else if (accept_sequence({Keyword::Session, Keyword::Authorization})) {
    words = "SESSION AUTHORIZATION";
  } else if (at(Keyword::Transaction) && at_word("ISOLATION", 1) && at_word("LEVEL", 2)) {
    pos_ += 3;
    words = "TRANSACTION ISOLATION LEVEL";
  } else {
    name = parse_object_name();
  }
}

// Where a list of SHOW stops: the end, or its FROM / IN / LIKE / WHERE.
bool Parser::at_show_end(std::size_t ahead) const {
  return at(TokenKind::Semicolon, ahead) || at(TokenKind::Eof, ahead) || at(Keyword::From, ahead) ||
         at(Keyword::In, ahead) || at(Keyword::Like, ahead) || at(Keyword::Where, ahead);
}

// After SHOW: a setting, or a list of catalog objects.
Show Parser::parse_show() {
  Show show;
  static constexpr std::string_view kLists[] = {
      "TABLES",  "COLUMNS", "FIELDS",   "DATABASES", "SCHEMAS",     "VARIABLES", "STATUS",
      "INDEX",   "INDEXES", "KEYS",     "VIEWS",     "PROCESSLIST", "WARNINGS",  "ERRORS",
      "ENGINES", "GRANTS",  "TRIGGERS", "FUNCTIONS", "COLLATION",   "PLUGINS",   "PRIVILEGES"};
  static constexpr std::string_view kCreated[] = {"TABLE",    "VIEW",      "DATABASE", "SCHEMA",
                                                  "FUNCTION", "PROCEDURE", "TRIGGER",  "EVENT"};
  if (at(Keyword::Create) && at(TokenKind::Word, 2)) {
    for (std::string_view type : kCreated) {
      if (!at_word(type, 1)) continue;
      pos_ += 2;
      show.words = "CREATE ";
      show.words += type;
      show.name = parse_object_name();
      return show;
    }
  }
  // [FULL | EXTENDED | GLOBAL | SESSION] list, when the list's clauses or the end follow.
  for (std::size_t prefix = 0; prefix < 2 && show.words.empty(); ++prefix) {
    const bool prefixed =
        at_word("FULL") || at_word("EXTENDED") || at(Keyword::Global) || at(Keyword::Session);
    if (prefix == 1 && !prefixed) break;
    for (std::string_view list : kLists) {
      if (!at_word(list, prefix) || !at_show_end(prefix + 1)) continue;
      if (prefix == 1) {
        show.words = keyword_or_word(advance());
        show.words += ' ';
      }
      advance();
      show.words += list;
      break;
    }
  }
  if (show.words.empty()) parse_setting_name(show.name, show.words);
  if (at(Keyword::From) || at(Keyword::In)) {
    show.from_word = at(Keyword::From) ? "FROM" : "IN";
    advance();
    show.from = parse_object_name();
  }
  if (accept(Keyword::Like))
    show.like = parse_expr();
  else if (accept(Keyword::Where))
    show.where = parse_expr();
  return show;
}

// [ISOLATION LEVEL level | READ {ONLY | WRITE} | [NOT] DEFERRABLE] [, ...]
std::vector<TransactionMode> Parser::parse_transaction_modes() {
  std::vector<TransactionMode> modes;
  bool after_comma = false;
  while (true) {
    if (at_word("ISOLATION") && at_word("LEVEL", 1)) {
      pos_ += 2;
      if (accept(Keyword::Read)) {
        if (accept_word("UNCOMMITTED"))
          modes.push_back(TransactionMode::ReadUncommitted);
        else if (accept_word("COMMITTED"))
          modes.push_back(TransactionMode::ReadCommitted);
        else
          fail_expected("COMMITTED or UNCOMMITTED");
      } else if (accept(Keyword::Repeatable)) {
        expect(Keyword::Read);
        modes.push_back(TransactionMode::RepeatableRead);
      } else if (accept_word("SERIALIZABLE")) {
        modes.push_back(TransactionMode::Serializable);
      } else {
        fail_expected("an isolation level");
      }
    } else if (at(Keyword::Read) && at(Keyword::Only, 1)) {
      pos_ += 2;
      modes.push_back(TransactionMode::ReadOnly);
    } else if (at(Keyword::Read) && at(Keyword::Write, 1)) {
      pos_ += 2;
      modes.push_back(TransactionMode::ReadWrite);
    } else if (accept(Keyword::Deferrable)) {
      modes.push_back(TransactionMode::Deferrable);
    } else if (accept_sequence({Keyword::Not, Keyword::Deferrable})) {
      modes.push_back(TransactionMode::NotDeferrable);
    } else {
      if (after_comma) fail_expected("a transaction mode");
      return modes;
    }
    after_comma = accept(TokenKind::Comma);
  }
}

void Parser::parse_transaction_word(Transaction& t) {
  if (accept(Keyword::Work))
    t.word = TransactionWord::Work;
  else if (accept(Keyword::Transaction))
    t.word = TransactionWord::Transaction;
}

void Parser::parse_transaction_chain(Transaction& t) {
  if (!at(Keyword::And)) return;
  advance();
  t.chain = accept(Keyword::No) ? TransactionChain::NoChain : TransactionChain::Chain;
  if (!accept_word("CHAIN")) fail_expected("CHAIN");
}

// After BEGIN or START: the transaction's behaviour and modes.
Transaction Parser::parse_begin(TransactionVerb verb) {
  Transaction t;
  t.verb = verb;
  if (verb == TransactionVerb::StartTransaction) {
    expect(Keyword::Transaction);
  } else {
    // SQLite's BEGIN {DEFERRED | IMMEDIATE | EXCLUSIVE}: when to take the locks.
    if (accept(Keyword::Deferred))
      t.behavior = "DEFERRED";
    else if (accept(Keyword::Immediate))
      t.behavior = "IMMEDIATE";
    else if (accept_word("EXCLUSIVE"))
      t.behavior = "EXCLUSIVE";
    parse_transaction_word(t);
  }
  t.modes = parse_transaction_modes();
  return t;
}

// After COMMIT, END, ROLLBACK or ABORT.
Transaction Parser::parse_transaction_end(TransactionVerb verb) {
  Transaction t;
  t.verb = verb;
  const bool commit_or_rollback =
      verb == TransactionVerb::Commit || verb == TransactionVerb::Rollback;
  if (commit_or_rollback && dialect_.postgres_commands && accept_word("PREPARED")) {
    t.verb = verb == TransactionVerb::Commit ? TransactionVerb::CommitPrepared
                                             : TransactionVerb::RollbackPrepared;
    t.id = parse_expr();
    return t;
  }
  parse_transaction_word(t);
  if (verb == TransactionVerb::Rollback && accept(Keyword::To)) {
    t.savepoint_keyword = accept(Keyword::Savepoint);
    t.savepoint = parse_ident();
    return t;
  }
  parse_transaction_chain(t);
  return t;
}

Transaction Parser::parse_savepoint(TransactionVerb verb) {
  Transaction t;
  t.verb = verb;
  if (verb == TransactionVerb::Release) t.savepoint_keyword = accept(Keyword::Savepoint);
  t.savepoint = parse_ident();
  return t;
}

}  // namespace kivsql::detail
