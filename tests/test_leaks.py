"""Repeated calls leave the process's memory flat: every object and every
C++ value a call makes is released, on success and on every error path."""

import gc
import os
import sys

import pytest

from kivdb import _kivdb

CALLS = 100_000
WARM_UP = 5_000
# A call that leaks even one small allocation grows the process by more than
# this over CALLS calls.
TOLERANCE = 2 * 1024 * 1024

pytestmark = pytest.mark.skipif(
    not sys.platform.startswith("linux"), reason="reads the resident set size from /proc"
)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def growth(call):
    for _ in range(WARM_UP):
        call()
    gc.collect()
    before = resident_bytes()
    for _ in range(CALLS):
        call()
    gc.collect()
    return resident_bytes() - before


def swallow(error_class, function, *args, **kwargs):
    def call():
        try:
            function(*args, **kwargs)
        except error_class:
            pass
        else:
            raise AssertionError("expected " + error_class.__name__)

    return call


def returns(function, *args, **kwargs):
    return lambda: function(*args, **kwargs)


# (id, function name, how to build the call from the function)
CASES = [
    ("rewrite without marker", "rewrite_sql", lambda f: returns(f, "SELECT a FROM t")),
    ("rewrite with markers", "rewrite_sql",
     lambda f: returns(f, "SELECT grad(x * x, x), jvp(sin(x), x, dx) FROM t", "duckdb")),
    ("rewrite parse error", "rewrite_sql",
     lambda f: swallow(_kivdb.SqlParseError, f, "SELECT grad(x, x) FROM")),
    ("rewrite invalid marker", "rewrite_sql",
     lambda f: swallow(_kivdb.InvalidMarker, f, "SELECT grad(x) FROM t")),
    ("rewrite unknown dialect", "rewrite_sql",
     lambda f: swallow(ValueError, f, "SELECT 1", "nope")),
    ("rewrite refused dialect", "rewrite_sql",
     lambda f: swallow(ValueError, f, "SELECT 1", "spar\u212a")),
    ("rewrite wrong type", "rewrite_sql", lambda f: swallow(TypeError, f, "SELECT 1", None)),
    ("rewrite surplus argument", "rewrite_sql",
     lambda f: swallow(TypeError, f, "SELECT 1", "generic", "x")),
    ("rewrite unknown keyword", "rewrite_sql",
     lambda f: swallow(TypeError, f, "SELECT 1", nope=1)),
    ("rewrite surrogate", "rewrite_sql", lambda f: swallow(UnicodeEncodeError, f, "\udc80")),
    ("differentiate", "differentiate_sql", lambda f: returns(f, "sin(x * y) / x", "x")),
    ("differentiate unsupported", "differentiate_sql",
     lambda f: swallow(_kivdb.UnsupportedExpression, f, "foo(x)", "x")),
    ("differentiate ambiguous", "differentiate_sql",
     lambda f: swallow(_kivdb.AmbiguousColumn, f, "t.x * x", "x")),
    ("differentiate missing argument", "differentiate_sql", lambda f: swallow(TypeError, f, "x")),
    ("supported functions", "supported_functions", lambda f: returns(f)),
    ("not in subquery", "_not_in_subquery",
     lambda f: returns(f, "SELECT a FROM t WHERE a NOT IN (SELECT b FROM u)")),
    ("not in subquery unparsable", "_not_in_subquery", lambda f: returns(f, "SELECT (((")),
    ("not in subquery wrong type", "_not_in_subquery", lambda f: swallow(TypeError, f, b"x")),
]


@pytest.mark.parametrize("name, build", [(name, build) for _, name, build in CASES],
                         ids=[case_id for case_id, _, _ in CASES])
def test_repeated_calls_leave_memory_flat(name, build):
    if not hasattr(_kivdb, name):
        pytest.skip(f"{name} is not in the module yet")
    grown = growth(build(getattr(_kivdb, name)))
    assert grown < TOLERANCE, f"{CALLS} calls grew the process by {grown} bytes"


def test_the_measure_sees_a_leak():
    kept = []
    grown = growth(lambda: kept.append(bytearray(64)))
    assert grown >= TOLERANCE
