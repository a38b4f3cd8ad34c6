ALTER SCHEMA sales RENAME TO sales_old;
ALTER SCHEMA sales OWNER TO admin;
ALTER TYPE mood ADD VALUE 'content' AFTER 'ok';
ALTER TYPE mood RENAME TO feeling;
