"""kivdb differentiates SQL.

SQL text with ``grad``/``jvp`` marker calls becomes derivative SQL, and a
Substrait plan of a query that computes a loss becomes a backward program of
plans that the caller's own engine runs.
"""

__all__: list[str] = []
