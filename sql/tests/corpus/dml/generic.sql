-- A leading WITH before data-modifying statements.
WITH x AS (SELECT a FROM s) INSERT INTO t SELECT a FROM x;
WITH x AS (SELECT a FROM s) UPDATE t SET b = 1 WHERE a IN (SELECT a FROM x);
WITH x AS (SELECT a FROM s) DELETE FROM t WHERE a IN (SELECT a FROM x);
INSERT INTO t DEFAULT VALUES;
UPDATE t SET (a, b) = (1, 2);
WITH baz AS (SELECT 1 AS col) UPDATE bar SET cid = baz.col FROM baz;
