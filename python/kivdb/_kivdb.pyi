"""Type stubs of the extension module kivdb._kivdb."""

__all__: list[str]

def rewrite_sql(sql: str, dialect: str = "datafusion") -> str:
    """Rewrite every `grad`/`jvp` marker in `sql` to derivative SQL."""

def differentiate_sql(expr: str, wrt: str, dialect: str = "datafusion") -> str:
    """Differentiate a bare scalar expression, returning the derivative as SQL text."""

def supported_functions() -> list[str]:
    """The unary function names kiv can differentiate, sorted."""

def _not_in_subquery(sql: str) -> bool:
    """Does `sql` hold `x NOT IN (subquery)`? Text that does not parse is let through."""

class KivError(Exception):
    """Base class for every error kiv raises."""

class UnsupportedExpression(KivError):
    """The expression contains something kiv has no differentiation rule for."""

class InvalidMarker(KivError):
    """A `grad`/`jvp` call is malformed — wrong argument count, or a `wrt` that is not a bare column."""

class AmbiguousColumn(KivError):
    """An occurrence of the differentiation variable could not be pinned to one column; qualify it."""

class ProjectionBoundary(KivError):
    """A marker references a column computed upstream (in a CTE or subquery), where differentiation would silently drop terms."""

class SqlParseError(KivError):
    """The statement did not parse under the chosen dialect."""

class NotScalar(KivError):
    """grad was asked for the gradient of something that is not a loss: one row and one column."""

class UnknownColumn(KivError):
    """A wrt column names a table or column the query does not read."""

class InvalidColumn(KivError):
    """A wrt column cannot be differentiated: it is not a float, its table has no dims, or two of its rows share their dims."""
