// DROP: the kinds of object it removes, the names with their signatures, and
// the CASCADE / RESTRICT behaviour TRUNCATE shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kivsql/create_function.h"
#include "kivsql/query.h"

namespace kivsql {

// Every kind of object DROP names, as X(enumerator, spelling after DROP).
// clang-format off
#define KIVSQL_OBJECT_TYPES(X) \
  X(Table, "TABLE") X(View, "VIEW") X(MaterializedView, "MATERIALIZED VIEW") X(Index, "INDEX") \
  X(Schema, "SCHEMA") X(Database, "DATABASE") X(Sequence, "SEQUENCE") X(Type, "TYPE") \
  X(Domain, "DOMAIN") X(Function, "FUNCTION") X(Procedure, "PROCEDURE") X(Routine, "ROUTINE") \
  X(Aggregate, "AGGREGATE") X(Role, "ROLE") X(User, "USER") X(Group, "GROUP") \
  X(Trigger, "TRIGGER") X(Policy, "POLICY") X(Rule, "RULE") X(Extension, "EXTENSION") \
  X(Server, "SERVER") X(ForeignTable, "FOREIGN TABLE") X(Collation, "COLLATION") \
  X(Conversion, "CONVERSION") X(Operator, "OPERATOR") X(OperatorClass, "OPERATOR CLASS") \
  X(OperatorFamily, "OPERATOR FAMILY") X(TextSearchParser, "TEXT SEARCH PARSER") \
  X(TextSearchDictionary, "TEXT SEARCH DICTIONARY") X(TextSearchTemplate, "TEXT SEARCH TEMPLATE") \
  X(TextSearchConfiguration, "TEXT SEARCH CONFIGURATION") X(Publication, "PUBLICATION") \
  X(Subscription, "SUBSCRIPTION") X(Statistics, "STATISTICS") X(Tablespace, "TABLESPACE") \
  X(EventTrigger, "EVENT TRIGGER") X(Cast, "CAST") X(OwnedBy, "OWNED BY") \
  X(Transform, "TRANSFORM") X(Language, "LANGUAGE") X(ProceduralLanguage, "PROCEDURAL LANGUAGE") \
  X(AccessMethod, "ACCESS METHOD") X(ForeignDataWrapper, "FOREIGN DATA WRAPPER") \
  X(UserMapping, "USER MAPPING") X(Macro, "MACRO") X(MacroTable, "MACRO TABLE")
// clang-format on

enum class ObjectType : std::uint8_t {
#define KIVSQL_OBJECT_TYPE_ENUMERATOR(name, spelling) name,
  KIVSQL_OBJECT_TYPES(KIVSQL_OBJECT_TYPE_ENUMERATOR)
#undef KIVSQL_OBJECT_TYPE_ENUMERATOR
};

// The words after DROP that name a kind ("MATERIALIZED VIEW").
std::string_view object_type_spelling(ObjectType type);

enum class DropBehavior : std::uint8_t { None, Cascade, Restrict };

// One object DROP names. Routines, aggregates and operators may carry the
// argument types of one overload; an operator's symbol is the last part of
// its name (an unquoted Ident holding "===").
struct DroppedObject {
  ObjectName name;
  std::optional<RoutineSignature> signature;
  friend bool operator==(const DroppedObject&, const DroppedObject&) = default;
};

// DROP [TEMPORARY] kind [CONCURRENTLY] [IF EXISTS] object, ... [ON table]
//   [USING method] [CASCADE | RESTRICT], and the kinds named otherwise:
//   DROP CAST [IF EXISTS] (source AS target), DROP TRANSFORM [IF EXISTS] FOR
//   type LANGUAGE lang, DROP USER MAPPING [IF EXISTS] FOR role SERVER server.
struct Drop {
  ObjectType object_type = ObjectType::Table;
  bool if_exists = false;
  std::vector<DroppedObject> objects;  // OWNED BY: the roles; TRANSFORM: the language
  DropBehavior behavior = DropBehavior::None;
  bool temporary = false;              // MySQL DROP TEMPORARY TABLE
  bool concurrently = false;           // DROP INDEX CONCURRENTLY
  std::optional<ObjectName> on_table;  // TRIGGER / POLICY / RULE n ON t, MySQL INDEX i ON t
  std::optional<Ident> using_method;   // OPERATOR CLASS / FAMILY n USING method
  std::vector<DataType> types;         // CAST: source and target; TRANSFORM: the type
  std::optional<ObjectName> server;    // USER MAPPING ... SERVER s
  friend bool operator==(const Drop&, const Drop&) = default;
};

}  // namespace kivsql
