-- CREATE FUNCTION and CREATE PROCEDURE in PostgreSQL: parameter modes, names
-- and defaults, return forms, characteristics, quoted and dollar-quoted
-- bodies, and the SQL-standard RETURN and BEGIN ATOMIC bodies.
CREATE FUNCTION add(integer, integer) RETURNS integer
    AS 'select $1 + $2;'
    LANGUAGE SQL
    IMMUTABLE
    RETURNS NULL ON NULL INPUT;
CREATE OR REPLACE FUNCTION increment(i integer) RETURNS integer AS $$
BEGIN
    RETURN i + 1; -- one more
END; $$ LANGUAGE plpgsql;
CREATE FUNCTION dup(in int, out f1 int, out f2 text)
    AS $body$ SELECT $1, CAST($1 AS text) || ' is text' $body$
    LANGUAGE SQL;
CREATE FUNCTION getfoo(int) RETURNS SETOF foo AS $$
    SELECT * FROM foo WHERE fooid = $1
$$ LANGUAGE SQL STABLE STRICT PARALLEL SAFE;
CREATE FUNCTION extended_sales(p_itemno int)
RETURNS TABLE(quantity int, total numeric) AS $$
    SELECT s.quantity, s.quantity * s.price FROM sales AS s WHERE s.itemno = p_itemno
$$ LANGUAGE SQL;
create function greet(name text default 'world', punct text = '!') returns text
language sql immutable leakproof
return 'hello ' || name || punct;
CREATE FUNCTION sum_all(VARIADIC nums numeric[]) RETURNS numeric LANGUAGE sql BEGIN ATOMIC SELECT sum(n) FROM unnest(nums) AS n; END;
CREATE FUNCTION now_utc() RETURNS timestamp with time zone LANGUAGE sql STABLE RETURN now() AT TIME ZONE 'UTC';
CREATE FUNCTION check_password(uname TEXT, pass TEXT)
RETURNS BOOLEAN AS $$
DECLARE passed BOOLEAN; BEGIN
        SELECT  (pwd = $2) INTO passed FROM pwds WHERE username = $1; RETURN passed; END
$$  LANGUAGE plpgsql
    SECURITY DEFINER
    SET search_path = admin, pg_temp;
CREATE FUNCTION c_overpaid(emp, integer) RETURNS boolean
    AS 'funcs', 'c_overpaid'
    LANGUAGE C STRICT NOT LEAKPROOF CALLED ON NULL INPUT COST 100 ROWS 1;
CREATE FUNCTION tuned(x float8) RETURNS float8 LANGUAGE sql
    SET work_mem TO '64MB' SET plan_cache_mode FROM CURRENT
    PARALLEL RESTRICTED SECURITY INVOKER SUPPORT my_support_fn
    AS 'select x * 2';
CREATE FUNCTION trig_nothing() RETURNS trigger LANGUAGE plpgsql
    AS $$ begin return null; end $$;
CREATE FUNCTION old_style(double precision, character varying(20)) RETURNS void LANGUAGE 'sql' VOLATILE AS '';
CREATE PROCEDURE insert_data(a integer, b integer)
LANGUAGE SQL
AS $$
INSERT INTO tbl VALUES (a); INSERT INTO tbl VALUES (b)
$$;
CREATE OR REPLACE PROCEDURE transfer(INOUT balance numeric, amount numeric DEFAULT 0)
LANGUAGE plpgsql AS $proc$ BEGIN balance := balance - amount; END $proc$;
CREATE PROCEDURE log_event(msg text) LANGUAGE SQL BEGIN ATOMIC INSERT INTO event_log (message) VALUES (msg); SELECT 1; END;
