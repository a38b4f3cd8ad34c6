-- OVERLAY, SUBSTRING ... SIMILAR, OVERLAPS
SELECT OVERLAY('Txxxxas' PLACING 'hom' FROM 2 FOR 4), overlay(name placing 'X' from 1), overlay('abc'::bytea placing '\x00' from 2 for 1) FROM t;
SELECT overlay(a, b, 2), overlay(a, b, 2, 3) FROM t;
SELECT SUBSTRING('Thomas' SIMILAR '%#"o_a#"_' ESCAPE '#'), substring(code similar 'a#"%#"' escape '#') FROM t;
SELECT substring('Thomas' FROM 2 FOR 3), substring('Thomas', 2, 3), substring('Thomas' FROM '...$'), substring(x FOR 2) FROM t;
SELECT name FROM t WHERE name SIMILAR TO '%(b|d)%' AND name NOT SIMILAR TO 'x%' ESCAPE '\';
SELECT (DATE '2001-02-16', DATE '2001-12-21') OVERLAPS (DATE '2001-10-30', DATE '2002-10-30');
SELECT (start_at, end_at) OVERLAPS (TIMESTAMP '2024-01-01', INTERVAL '1 day') AS busy FROM bookings;
SELECT * FROM bookings b WHERE (b.s, b.e) OVERLAPS (now(), now() + interval '1 hour') AND NOT (b.s, b.e) OVERLAPS ('2024-01-01', '2024-01-02');
SELECT POSITION('om' IN 'Thomas'), TRIM(BOTH 'x' FROM 'xTomxx') FROM t;
-- Unicode escape strings
SELECT U&'d\0061t\+000061' AS data, U&'d!0061t\+000061' UESCAPE '!' AS escaped, U&'a\\b' AS "a\b";
SELECT U&' \' UESCAPE '!' AS tricky, U&'\D83D\DE00' AS pair, E'\uD83D\uDE00' AS e_pair, E'\\udb99' AS not_an_escape;
SELECT replace(b COLLATE "C", U&'\00E4b', 'X'), u&'it''s' FROM t;
SELECT 1 AS U&"d\0061t\+000061", U&"real\00A7_name" FROM t;
-- Variadic arguments and bit strings
SELECT least_agg(VARIADIC ARRAY[q1, q2]), concat_ws(',', VARIADIC ARRAY['a', 'b']), json_build_object(VARIADIC NULL::text[]), f(VARIADIC a => ARRAY[1]) FROM int8_tbl;
SELECT CAST(v || B'0' AS BIT VARYING(6)) >> 1, x::bit varying, x::bit(3) FROM varbit_table;
CREATE TABLE varbit_table (a BIT VARYING(16), b BIT VARYING);
