"""The DataFusion test engine itself: the four backend methods behave as a
program run expects."""

import pyarrow as pa
import pytest

from engine import DataFusionBackend, new_context, register, run_plan, sql_plan


@pytest.fixture
def loaded():
    ctx = new_context({"t": {"k": [1, 2, 3], "x": [1.0, 2.0, 4.0]}})
    return DataFusionBackend(ctx)


def test_materialize_then_select_all(loaded):
    plan = sql_plan(loaded.ctx, "SELECT k, x * 2 AS y FROM t WHERE k > 1")
    loaded.materialize("__kiv_t_step", plan)
    assert loaded.table("__kiv_t_step").to_pydict() == {"k": [2, 3], "y": [4.0, 8.0]}
    schema_plan = loaded.select_all("__kiv_t_step")
    assert run_plan(loaded.ctx, schema_plan).column_names == ["k", "y"]


def test_materialize_keeps_schema_of_empty_result(loaded):
    loaded.materialize("empty", sql_plan(loaded.ctx, "SELECT k, x FROM t WHERE k > 10"))
    result = loaded.table("empty")
    assert result.num_rows == 0
    assert result.schema.names == ["k", "x"]
    assert result.schema.field("x").type == pa.float64()


def test_returns_rows(loaded):
    assert loaded.returns_rows(sql_plan(loaded.ctx, "SELECT k FROM t WHERE x > 3"))
    assert not loaded.returns_rows(sql_plan(loaded.ctx, "SELECT k FROM t WHERE x > 30"))


def test_materialize_replaces_and_drop_removes(loaded):
    loaded.materialize("s", sql_plan(loaded.ctx, "SELECT k FROM t"))
    loaded.materialize("s", sql_plan(loaded.ctx, "SELECT x FROM t"))
    assert loaded.table("s").column_names == ["x"]
    loaded.drop_table("s")
    assert "s" not in loaded.tables()
    loaded.drop_table("s")  # dropping a missing table is not an error


def test_stop_gradient_is_identity(loaded):
    plan = sql_plan(loaded.ctx, "SELECT SUM(kiv_stop_gradient(x) * x) AS loss FROM t")
    assert run_plan(loaded.ctx, plan).to_pydict() == {"loss": [21.0]}


def test_register_empty_table_keeps_schema():
    ctx = new_context()
    register(ctx, "e", pa.table({"a": pa.array([], pa.float64())}))
    assert ctx.table("e").to_arrow_table().schema.names == ["a"]
