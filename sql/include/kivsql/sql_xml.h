// SQL/XML expression nodes: XMLELEMENT, XMLFOREST, XMLPARSE, XMLSERIALIZE,
// XMLPI, XMLROOT, XMLEXISTS, and IS DOCUMENT.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kivsql/box.h"
#include "kivsql/data_type.h"
#include "kivsql/ident.h"

namespace kivsql {

// As with SQL/JSON, a call becomes an XmlFunction only when its own syntax is
// used: xmlconcat(a, b), xmlagg(x ORDER BY y) and xmlcomment(t) are Functions.

struct Expr;

// value [AS name]: an XMLATTRIBUTES, XMLFOREST or XMLNAMESPACES item. In
// XMLNAMESPACES an item without a name is the DEFAULT namespace.
struct XmlNamedValue {
  Box<Expr> value;
  std::optional<Ident> name;
  friend bool operator==(const XmlNamedValue&, const XmlNamedValue&) = default;
};

enum class XmlFunctionKind : std::uint8_t {
  Element,    // XMLELEMENT(NAME n [, XMLATTRIBUTES(...)] [, content, ...])
  Forest,     // XMLFOREST(a [AS n], ...)
  Parse,      // XMLPARSE({DOCUMENT|CONTENT} x [{PRESERVE|STRIP} WHITESPACE])
  Serialize,  // XMLSERIALIZE({DOCUMENT|CONTENT} x AS type [[NO] INDENT])
  Pi,         // XMLPI(NAME n [, content])
  Root,       // XMLROOT(x, VERSION {v|NO VALUE} [, STANDALONE {YES|NO|NO VALUE}])
  Exists,     // XMLEXISTS(path PASSING [BY {REF|VALUE}] x [BY {REF|VALUE}])
};

enum class XmlOption : std::uint8_t { None, Document, Content };
enum class XmlWhitespace : std::uint8_t { None, Preserve, Strip };
enum class XmlIndent : std::uint8_t { None, Indent, NoIndent };
enum class XmlStandalone : std::uint8_t { None, Yes, No, NoValue };
enum class XmlPassingMode : std::uint8_t { None, ByRef, ByValue };

// PASSING [BY REF|BY VALUE] document [BY REF|BY VALUE]
struct XmlPassing {
  XmlPassingMode before = XmlPassingMode::None;
  Box<Expr> document;
  XmlPassingMode after = XmlPassingMode::None;
  friend bool operator==(const XmlPassing&, const XmlPassing&) = default;
};

struct XmlFunction {
  XmlFunctionKind kind = XmlFunctionKind::Element;
  std::optional<Ident> name;           // Element, Pi
  std::vector<XmlNamedValue> items;    // Element's XMLATTRIBUTES, Forest's items
  std::vector<Expr> args;              // Element's content, Pi's content, the operand of the rest
  XmlOption option = XmlOption::None;  // Parse, Serialize
  XmlWhitespace whitespace = XmlWhitespace::None;
  Box<DataType> type;  // Serialize
  XmlIndent indent = XmlIndent::None;
  Box<Expr> version;  // Root; empty: VERSION NO VALUE
  XmlStandalone standalone = XmlStandalone::None;
  Box<XmlPassing> passing;  // Exists
  friend bool operator==(const XmlFunction&, const XmlFunction&) = default;
};

// x IS [NOT] DOCUMENT
struct IsDocument {
  Box<Expr> expr;
  bool negated = false;
  friend bool operator==(const IsDocument&, const IsDocument&) = default;
};

enum class XmlNullability : std::uint8_t { None, Null, NotNull };

// One column of XMLTABLE: name FOR ORDINALITY, or name type [PATH p]
// [DEFAULT x] [NOT NULL | NULL].
struct XmlTableColumn {
  Ident name;
  bool for_ordinality = false;
  DataType type;
  Box<Expr> path;           // optional
  Box<Expr> default_value;  // optional
  XmlNullability nullability = XmlNullability::None;
  friend bool operator==(const XmlTableColumn&, const XmlTableColumn&) = default;
};

}  // namespace kivsql
