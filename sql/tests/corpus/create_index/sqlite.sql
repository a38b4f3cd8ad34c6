-- CREATE INDEX in SQLite, with partial indexes.
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE UNIQUE INDEX IF NOT EXISTS users_email_key ON users (email COLLATE NOCASE);
CREATE INDEX open_tasks_idx ON tasks (due_at) WHERE done = 0;
