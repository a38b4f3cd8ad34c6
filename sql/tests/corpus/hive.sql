SELECT a, count(*) FROM `db`.`t` GROUP BY a DISTRIBUTE BY a SORT BY a DESC;
SELECT a FROM t CLUSTER BY a;
SELECT "string in double quotes", 'back\\slash' FROM t # comment
;
SELECT x, y FROM t LATERAL VIEW explode(arr) e AS y;
INSERT OVERWRITE TABLE t SELECT * FROM u;
