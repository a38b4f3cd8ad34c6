"""Differential check of the SQL parser against sqlparser-rs (through the
PyPI package sqloxide): every corpus statement that sqlparser-rs accepts in a
dialect must parse in ours too.

Our parser is reached through `rewrite_sql`: a text holding `grad(` (here in
a trailing comment) is always parsed, and one that does not parse raises
SqlParseError, while one without a marker call comes back unchanged."""

from pathlib import Path

import pytest

from kivdb import _kivdb

sqloxide = pytest.importorskip("sqloxide")

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "sql" / "tests" / "corpus"
BENCH_CORPUS = ROOT / "bench" / "corpus"

# Our dialect name -> sqlparser-rs's, for the dialects both know.
SQLOXIDE_NAMES = {
    "generic": "generic",
    "postgres": "postgres",
    "ansi": "ansi",
    "snowflake": "snowflake",
    "duckdb": "duckdb",
    "mysql": "mysql",
    "sqlite": "sqlite",
    "bigquery": "bigquery",
    "redshift": "redshift",
    "hive": "hive",
    "databricks": "databricks",
    "mssql": "mssql",
    "clickhouse": "clickhouse",
}


def statements(text):
    """The statements of a corpus text, split at the semicolons that end a line."""
    for chunk in text.split(";\n"):
        lines = [line for line in chunk.splitlines() if line.strip() and not line.lstrip().startswith(("--", "#"))]
        if lines:
            yield chunk.strip().rstrip(";")


def cases():
    for path in sorted(CORPUS.rglob("*.sql")):
        if path.stem in SQLOXIDE_NAMES:
            for i, sql in enumerate(statements(path.read_text())):
                name = path.relative_to(CORPUS).with_suffix("").as_posix().replace("/", "-")
                yield pytest.param(path.stem, sql, id=f"{name}-{i + 1}")
    for path in sorted(BENCH_CORPUS.rglob("*.sql")):
        for i, sql in enumerate(statements(path.read_text())):
            yield pytest.param("generic", sql, id=f"bench-{path.stem}-{i + 1}")


@pytest.mark.parametrize("dialect,sql", list(cases()))
def test_accepts_what_sqlparser_rs_accepts(dialect, sql):
    try:
        parsed = sqloxide.parse_sql(sql, dialect=SQLOXIDE_NAMES[dialect])
    except Exception:
        pytest.skip("sqlparser-rs does not accept it either")
    if not parsed:
        pytest.skip("no statement")
    text = sql + "\n/* grad( */"
    assert _kivdb.rewrite_sql(text, dialect) == text
