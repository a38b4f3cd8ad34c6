"""A DataFusion engine for the tests: tables from Python data, plans from SQL,
and the four methods through which a backward program is run."""

from __future__ import annotations

from collections.abc import Iterable, Mapping, Sequence

import pyarrow as pa
from datafusion import SessionContext, udf
from datafusion import substrait as ds

__all__ = ["DataFusionBackend", "new_context", "sql_plan"]


def _stop_gradient() -> object:
    """`kiv_stop_gradient(x)`: the identity on DOUBLE, through which no
    gradient flows; the engine only needs to know it to plan and run it."""
    return udf(lambda values: values, [pa.float64()], pa.float64(), "immutable",
               name="kiv_stop_gradient")


def new_context(tables: Mapping[str, pa.Table | Mapping[str, Sequence]] | None = None) -> SessionContext:
    """A session with `kiv_stop_gradient` and the given tables registered."""
    ctx = SessionContext()
    ctx.register_udf(_stop_gradient())
    for name, data in (tables or {}).items():
        register(ctx, name, data if isinstance(data, pa.Table) else pa.table(dict(data)))
    return ctx


def register(ctx: SessionContext, name: str, table: pa.Table) -> None:
    """Registers `table` under `name`, keeping its schema even with zero rows."""
    batches = table.to_batches()
    if not batches:
        batches = [pa.RecordBatch.from_pylist([], schema=table.schema)]
    ctx.register_record_batches(name, [batches])


def sql_plan(ctx: SessionContext, sql: str) -> bytes:
    """The serialized Substrait plan DataFusion produces for `sql`."""
    return ds.Serde.serialize_bytes(sql, ctx)


def run_plan(ctx: SessionContext, plan: bytes) -> pa.Table:
    logical = ds.Consumer.from_substrait_plan(ctx, ds.Serde.deserialize_bytes(plan))
    return ctx.create_dataframe_from_logical_plan(logical).to_arrow_table()


class DataFusionBackend:
    """The backend protocol over a DataFusion session."""

    def __init__(self, ctx: SessionContext) -> None:
        self.ctx = ctx
        self.log: list[tuple[str, str]] = []

    def select_all(self, name: str) -> bytes:
        self.log.append(("select_all", name))
        return sql_plan(self.ctx, f'SELECT * FROM "{_escape(name)}"')

    def returns_rows(self, plan: bytes) -> bool:
        self.log.append(("returns_rows", ""))
        return run_plan(self.ctx, plan).num_rows > 0

    def materialize(self, name: str, plan: bytes) -> None:
        self.log.append(("materialize", name))
        table = run_plan(self.ctx, plan)
        if self.ctx.table_exist(name):
            self.ctx.deregister_table(name)
        register(self.ctx, name, table)

    def drop_table(self, name: str) -> None:
        self.log.append(("drop_table", name))
        if self.ctx.table_exist(name):
            self.ctx.deregister_table(name)

    def table(self, name: str) -> pa.Table:
        return self.ctx.table(name).to_arrow_table()

    def tables(self) -> Iterable[str]:
        return self.ctx.catalog().schema().names()


def _escape(name: str) -> str:
    return name.replace('"', '""')
