SELECT "quoted", a::int, b::varchar(10), listagg(c, ',') WITHIN GROUP (ORDER BY c) FROM t;
SELECT a FROM t WHERE b ~ 'x' LIMIT 10;
