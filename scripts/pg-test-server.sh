#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on loopback for the tests and benchmarks.
#   scripts/pg-test-server.sh start [DIR] [PORT]   initialises and starts it, prints the
#                                                  administrator connection string
#   scripts/pg-test-server.sh stop  [DIR]          stops it and removes DIR
#   scripts/pg-test-server.sh halt  [DIR]          stops it at once, as a crash or a power
#                                                  cut would (immediate shutdown), keeping DIR
#   scripts/pg-test-server.sh resume [DIR]         starts a halted cluster again
# The server cannot run as root: as root it runs as the user "postgres". It holds the
# role vellora_admin (password "admin", may create roles and databases) owning the database
# vellora_test. Only local and 127.0.0.1 connections are accepted.
set -euo pipefail
action=${1:-}
dir=${2:-/tmp/vellora-pgtest-$(id -u)}
port=${3:-55439}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "pg-test-server: PostgreSQL is not installed (package postgresql)" >&2
    exit 1
fi

as_server() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

case "$action" in
    start)
        if [ -f "$dir/data/postmaster.pid" ]; then
            as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
        fi
        rm -rf "$dir"
        mkdir -p "$dir"
        if [ "$(id -u)" = 0 ]; then
            chown postgres: "$dir"
        fi
        as_server "$bindir/initdb" -D "$dir/data" -U postgres --auth-local=trust \
            --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
            || { cat "$dir/initdb.log" >&2; exit 1; }
        # The settings live in the cluster's configuration, so that "resume" starts it the
        # same way and ALTER SYSTEM can change them. No fsync: the tests lose nothing when
        # the machine does not crash (the load test turns it on again).
        cat >>"$dir/data/postgresql.conf" <<CONF
port = $port
unix_socket_directories = '$dir'
listen_addresses = '127.0.0.1'
fsync = off
full_page_writes = off
CONF
        as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
            || { cat "$dir/server.log" >&2; exit 1; }
        as_server "$bindir/psql" -q -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 <<'SQL' >/dev/null
CREATE ROLE vellora_admin LOGIN CREATEROLE CREATEDB PASSWORD 'admin';
CREATE DATABASE vellora_test OWNER vellora_admin;
SQL
        echo "Driver=PostgreSQL;Server=127.0.0.1;Port=$port;Database=vellora_test;Uid=vellora_admin;Pwd=admin"
        ;;
    stop)
        if [ -f "$dir/data/postmaster.pid" ]; then
            as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
        fi
        rm -rf "$dir"
        ;;
    halt)
        as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
        ;;
    resume)
        as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
            || { cat "$dir/server.log" >&2; exit 1; }
        ;;
    *)
        echo "usage: $0 start|stop|halt|resume [DIR] [PORT]" >&2
        exit 2
        ;;
esac
