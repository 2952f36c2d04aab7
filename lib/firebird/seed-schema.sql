-- Schema of the seed database "DATABASE.FDB", run after CREATE DATABASE.
-- The captured-traffic and body tables are created (and migrated) by the
-- code that uses them, so the seed holds no table of its own.
COMMIT;
