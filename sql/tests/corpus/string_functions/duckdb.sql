-- OVERLAY, OVERLAPS, SUBSTRING forms
SELECT overlay('Txxxxas' PLACING 'hom' FROM 2 FOR 4), substring('Thomas' FROM 2 FOR 3), substring('Thomas', 2, 3);
SELECT (DATE '2001-02-16', DATE '2001-12-21') OVERLAPS (DATE '2001-10-30', DATE '2002-10-30');
SELECT U&'d\0061t', E'\uD83D\uDE00' FROM t;
