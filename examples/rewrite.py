"""Worked example: SQL text with grad/jvp markers, before and after."""

import kivdb

if not hasattr(kivdb, "rewrite_sql"):
    print("kivdb is installed; the marker rewriter (kivdb.rewrite_sql) is not built yet.")
    print("This example will print queries with grad/jvp markers before and after rewriting.")
