PRAGMA foreign_keys = ON;
PRAGMA journal_mode = WAL;
PRAGMA synchronous = 1;
PRAGMA table_info(orders);
PRAGMA main.index_list('orders');
PRAGMA integrity_check;
PRAGMA cache_size = -2000;
