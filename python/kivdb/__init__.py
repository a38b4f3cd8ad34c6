"""kivdb differentiates SQL.

SQL text with ``grad``/``jvp`` marker calls becomes derivative SQL, and a
Substrait plan of a query that computes a loss becomes a backward program of
plans that the caller's own engine runs.
"""

from kivdb._kivdb import (
    AmbiguousColumn,
    InvalidColumn,
    InvalidMarker,
    KivError,
    NotScalar,
    ProjectionBoundary,
    SqlParseError,
    UnknownColumn,
    UnsupportedExpression,
    differentiate_sql,
    rewrite_sql,
    supported_functions,
)

# The extension module's public names, in its own order.
__all__ = [
    "rewrite_sql",
    "differentiate_sql",
    "supported_functions",
    "KivError",
    "UnsupportedExpression",
    "InvalidMarker",
    "AmbiguousColumn",
    "ProjectionBoundary",
    "SqlParseError",
    "NotScalar",
    "UnknownColumn",
    "InvalidColumn",
]
