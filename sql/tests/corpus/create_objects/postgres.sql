-- CREATE SCHEMA, DATABASE, SEQUENCE, TYPE and DOMAIN in PostgreSQL.
CREATE SCHEMA reporting;
CREATE SCHEMA IF NOT EXISTS staging AUTHORIZATION etl_user;
CREATE SCHEMA AUTHORIZATION joe;
CREATE SCHEMA hollywood
    CREATE TABLE films (title text, release date, awards text[])
    CREATE VIEW winners AS SELECT title, release FROM films WHERE awards IS NOT NULL;
CREATE DATABASE sales;
CREATE DATABASE music2 LOCALE 'sv_SE.iso885915' ENCODING LATIN9 TEMPLATE template0;
CREATE DATABASE lusiadas WITH OWNER = app_owner TEMPLATE = template0 ENCODING = 'UTF8' CONNECTION LIMIT = -1 LC_COLLATE "C";
CREATE DATABASE defaults WITH OWNER DEFAULT IS_TEMPLATE false;
CREATE SEQUENCE serial_seq;
CREATE SEQUENCE serial START 101;
CREATE TEMP SEQUENCE IF NOT EXISTS tmp_seq AS bigint INCREMENT BY 5 MINVALUE 1 MAXVALUE 1000000 START WITH 10 CACHE 20 CYCLE;
CREATE SEQUENCE countdown INCREMENT -1 NO MINVALUE NO MAXVALUE NO CYCLE OWNED BY NONE;
CREATE TEMPORARY SEQUENCE order_ids OWNED BY orders.id;
CREATE SEQUENCE neg_seq AS integer MINVALUE -100000 START 1;
CREATE TYPE compfoo AS (f1 int, f2 text);
CREATE TYPE labelled AS (label text COLLATE "C", weights float8[]);
CREATE TYPE empty_row AS ();
CREATE TYPE bug_status AS ENUM ('new', 'open', 'closed');
CREATE TYPE nothing_yet AS ENUM ();
CREATE TYPE float8_range AS RANGE (subtype = float8, subtype_diff = float8mi);
CREATE TYPE int4_arrays AS RANGE (SUBTYPE = int4[]);
CREATE TYPE box_shell;
CREATE TYPE box (
    INTERNALLENGTH = 16,
    INPUT = my_box_in_function,
    OUTPUT = my_box_out_function,
    ALIGNMENT = double,
    DEFAULT = '(0,0),(1,1)',
    PASSEDBYVALUE
);
CREATE DOMAIN us_postal_code AS TEXT
CHECK(
   VALUE ~ '^\d{5}$'
OR VALUE ~ '^\d{5}-\d{4}$'
);
CREATE DOMAIN posint int4 NOT NULL DEFAULT 1 CONSTRAINT positive CHECK (VALUE > 0);
CREATE DOMAIN sorted_name AS varchar(40) COLLATE "C" NULL;
CREATE DOMAIN price numeric(10, 2)[] DEFAULT NULL CHECK (array_length(VALUE, 1) > 0);
CREATE DOMAIN checked_later AS int CONSTRAINT positive CHECK (VALUE > 0) NOT VALID;
CREATE DOMAIN advisory AS int CONSTRAINT small CHECK (VALUE < 10) NOT ENFORCED;
