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
)

# The extension module's public names, in its own order.
__all__ = [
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
