#!/usr/bin/env bash
# An exam morning: EXAMINEES simulated examinees, PARALLEL at a time, running the
# program's exam classes (vellora-exam-sim: admission, draw, registration, score file,
# upload), each visit on a thread of its own with its own records and connections, against
# one database on this machine. Prints the wall time, p50/p99 per step and the errors, then
# checks the score table: every run registered and uploaded exactly once.
# Usage: scripts/exam-load.sh [BUILD_DIR] [EXAMINEES] [PARALLEL] [postgresql|sqlite] [threads|processes]
#   defaults: build 1000 50 postgresql threads. For SQLite: scripts/exam-load.sh build 1000 10 sqlite
#   "processes" runs every examinee as a process of its own instead (start-up included).
# The PostgreSQL server keeps password authentication (scram-sha-256) and writes every
# commit to disk (fsync, synchronous_commit on), as a real exam server does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
examinees=${2:-1000}
parallel=${3:-50}
dialect=${4:-postgresql}
mode=${5:-threads}
bin="$build/bin"
for tool in vellora-exam-sim vellora-examdb mvregsvr crypto.so; do
    [ -e "$bin/$tool" ] || { echo "exam-load: $bin/$tool missing (build it first)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vellora-examload.XXXXXX)
chmod 755 "$work"
pg_dir="$work/pg"
port=$((56000 + $$ % 900))
cleanup() {
    if [ "$dialect" = postgresql ]; then "$here/pg-test-server.sh" stop "$pg_dir" >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$dialect" = postgresql ]; then
    # max_connections: each examinee holds at most two connections at a time. The test
    # server's shortcuts for the unit tests are undone: every commit reaches the disk.
    admin=$("$here/pg-test-server.sh" start "$pg_dir" "$port")
    for setting in "max_connections = 300" "fsync = on" "full_page_writes = on" "synchronous_commit = on"; do
        runuser -u postgres -- psql -q -h "$pg_dir" -p "$port" -U postgres -d postgres \
            -c "ALTER SYSTEM SET $setting" >/dev/null
    done
    runuser -u postgres -- /usr/lib/postgresql/*/bin/pg_ctl -D "$pg_dir/data" -w restart >/dev/null
    export VELLORA_EXAMDB="$admin"
    "$bin/vellora-examdb" init --client-role vellora_load --client-password load >/dev/null
    client="Driver=PostgreSQL;Server=127.0.0.1;Port=$port;Database=vellora_test;Uid=vellora_load;Pwd=load"
    sql() { runuser -u postgres -- psql -qAt -h "$pg_dir" -p "$port" -U postgres -d vellora_test -c "$1"; }
else
    export VELLORA_EXAMDB="Driver=SQLite;Database=$work/exam.db"
    "$bin/vellora-examdb" init >/dev/null
    client="$VELLORA_EXAMDB"
    sql() { sqlite3 "$work/exam.db" "$1"; }
fi

tool() { "$bin/vellora-examdb" "$@" >/dev/null; }
tool court add TPD 臺灣臺北地方法院
tool parameters set 1 EXAM_Count=3 EXAM_Time=1 SPH_Speed=1 DISP_Words=1 DISP_Input=1 USER_Wait=0 \
    USER_Hint=0 TYPE_Voice=119 Score_Detail=1 Topic_Count=2 V_TopicType=7
tool period add 測驗月 "$(date -d yesterday +%F)" "$(date -d '+30 days' +%F)" --group 1
mkdir -p "$work/topics"
for name in M001 C002 B003; do
    printf '%.0s\xa4\xe5' $(seq 400) >"$work/topics/$name.txt"
done
tool topic add "$work/topics"/*.txt
tool account add U1 --court TPD --unit V1 --dept 民事庭 --name 考生 --password pw
# The other accounts as copies of the first (one statement instead of a thousand runs).
sql "INSERT INTO tbAccount (Aname, Org_ID, Bdate, PWD, Status, Description, SHWordsMgr)
     SELECT 'U' || n, Org_ID, Bdate, PWD, Status, Description, SHWordsMgr FROM tbAccount,
     (WITH RECURSIVE s(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM s WHERE n < $examinees) SELECT n FROM s) AS s
     WHERE Aname = 'U1';
     INSERT INTO tblDepartment (User_ID, Court_ID, Unit_ID, Dept_Name)
     SELECT 'U' || n, Court_ID, Unit_ID, Dept_Name FROM tblDepartment,
     (WITH RECURSIVE s(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM s WHERE n < $examinees) SELECT n FROM s) AS s
     WHERE User_ID = 'U1';" >/dev/null

export MORVANE_HOME="$work/registry"
mkdir -p "$MORVANE_HOME" "$work/folder" "$work/logs"
"$bin/mvregsvr" "$bin/crypto.so" >/dev/null

echo "exam-load: $examinees examinees, $parallel at a time, $dialect, $mode ($(uptime | sed 's/.*load/load/'))"
# CPU seconds of the server's processes (ended backends are counted in the postmaster's
# children) and of the examinees: on a shared machine they say more than the wall time.
server_cpu() {
    if [ "$dialect" = postgresql ]; then
        awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15 + $16 + $17) / hz}' \
            "/proc/$(head -1 "$pg_dir/data/postmaster.pid")/stat"
    else
        echo 0
    fi
}
server_before=$(server_cpu)
start=$(date +%s.%N)
if [ "$mode" = processes ]; then
    seq 1 "$examinees" | xargs -P "$parallel" -I{} sh -c \
        '"$0" --db "$1" --user U{} --password pw --folder "$2" >"$3/{}.log" 2>&1; echo "exit $?" >>"$3/{}.log"' \
        "$bin/vellora-exam-sim" "$client" "$work/folder" "$work/logs"
else
    /usr/bin/time -f "%U %S" -o "$work/client.cpu" \
        "$bin/vellora-exam-sim" --db "$client" --users U --examinees "$examinees" --parallel "$parallel" \
        --password pw --folder "$work/folder" >"$work/logs/morning.log" 2>"$work/logs/morning.err" || true
fi
end=$(date +%s.%N)
server_after=$(server_cpu)
python3 -c "import sys; print(f\"wall time: {float(sys.argv[2]) - float(sys.argv[1]):.1f} s\")" "$start" "$end"
if [ -f "$work/client.cpu" ]; then
    read -r cu cs <"$work/client.cpu"
    python3 -c "import sys; c=float(sys.argv[1])+float(sys.argv[2]); s=float(sys.argv[4])-float(sys.argv[3]); n=int(sys.argv[5]); print(f'cpu: examinees {c:.1f} s, server {s:.1f} s ({1000*(c+s)/n:.0f} ms per examinee)')" \
        "$cu" "$cs" "$server_before" "$server_after" "$examinees"
fi
echo "after: $(uptime | sed 's/.*load/load/')"
if [ -s "$work/logs/morning.err" ]; then
    echo "messages of the examinees (first 5 of $(wc -l <"$work/logs/morning.err")):"
    head -5 "$work/logs/morning.err"
fi

cat "$work/logs"/*.log | python3 -c '
import sys, collections
steps = collections.defaultdict(list); fails = collections.Counter(); boxes = collections.Counter(); exits = collections.Counter()
for line in sys.stdin:
    p = line.split()
    if p and p[0] == "step":
        steps[p[1]].append(float(p[2]))
        if p[3] != "ok": fails[p[1]] += 1
    elif p and p[0] == "box": boxes[line[4:].strip()] += 1
    elif p and p[0] == "exit": exits[p[1]] += 1
def pct(v, q):
    v = sorted(v); return v[min(len(v) - 1, int(q * len(v)))]
for name in ("admission", "register", "scorefile", "upload"):
    v = steps.get(name, [])
    if v: print(f"{name:10s} n={len(v):5d} p50={pct(v, .5):8.1f} ms p99={pct(v, .99):8.1f} ms failed={fails[name]}")
print("exit codes:", dict(exits))
for text, n in boxes.items(): print(f"box x{n}: {text}")
'

echo "score table:"
sql "SELECT COUNT(*) AS runs, COUNT(DISTINCT User_ID) AS examinees,
            SUM(CASE WHEN Score = -1 THEN 1 ELSE 0 END) AS pending,
            SUM(CASE WHEN Score = 60 THEN 1 ELSE 0 END) AS uploaded FROM tblScore"
rows=$(sql "SELECT COUNT(*) FROM tblScore WHERE Score = 60")
dupes=$(sql "SELECT COUNT(*) FROM (SELECT User_ID FROM tblScore GROUP BY User_ID HAVING COUNT(*) <> 1) AS d")
# The registration writes a topic-use row with the score row: one each, too.
uses=$(sql "SELECT COUNT(*) FROM (SELECT User_ID FROM tblUseRecord GROUP BY User_ID HAVING COUNT(*) = 1) AS u")
if [ "$rows" = "$examinees" ] && [ "$dupes" = 0 ] && [ "$uses" = "$examinees" ]; then
    echo "exam-load: every run registered and uploaded exactly once"
else
    echo "exam-load: FAILED ($rows of $examinees uploaded, $dupes examinees without exactly one run," \
        "$uses with exactly one topic-use row)" >&2
    exit 1
fi
