-- CREATE INDEX in PostgreSQL: unique, concurrent and partial indexes, access
-- methods, expressions, operator classes, orderings and storage options.
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE UNIQUE INDEX users_email_key ON public.users (email);
create index on events (created_at);
CREATE INDEX CONCURRENTLY IF NOT EXISTS events_kind_idx ON events (kind);
CREATE INDEX measurements_only_idx ON ONLY measurements (logdate);
CREATE INDEX points_gist_idx ON points USING gist (location);
CREATE INDEX docs_body_idx ON docs USING gin (to_tsvector('english', body));
CREATE INDEX users_lower_name_idx ON users (lower(name));
CREATE INDEX totals_idx ON line_items ((price * quantity));
CREATE INDEX names_c_idx ON people (last_name COLLATE "C" text_pattern_ops);
CREATE INDEX ranked_idx ON scores (score DESC NULLS LAST, player ASC NULLS FIRST);
CREATE INDEX tsv_idx ON docs USING gist (tsv tsvector_ops (siglen = 484));
CREATE UNIQUE INDEX accounts_cover_idx ON accounts (id) INCLUDE (balance, owner);
CREATE UNIQUE INDEX nullable_key ON items (code) NULLS NOT DISTINCT;
CREATE INDEX brin_idx ON readings USING brin (taken_at) WITH (pages_per_range = 32, autosummarize = on);
CREATE INDEX gin_fast_idx ON tags USING gin (labels) WITH (fastupdate = off);
CREATE INDEX archive_idx ON archive (id) TABLESPACE slow_disk;
CREATE INDEX active_users_idx ON users (last_seen) WHERE active AND deleted_at IS NULL;
CREATE UNIQUE INDEX one_default_idx ON settings (owner_id) WHERE is_default;
CREATE INDEX composite_field_idx ON shapes (((dims).width));
