#!/usr/bin/env bash
# Builds the demo exam databases of a staged program: Exam/exam.db (value "Connection")
# and Exam/exam2.db (value "Connection2"), SQLite, each with the demo accounts, exam
# periods for this month and the next eleven, one parameter group, the practice topics of
# Subject/ and an announcement. The accounts are listed in README.md.
# Usage: scripts/demo-examdb.sh PROGRAM_DIR [OUT_DIR]
#        scripts/demo-examdb.sh PROGRAM_DIR --db CONNECTION [--client-role ROLE --client-password PW]
# PROGRAM_DIR holds vellora-examdb and Subject/ (a stage or the build's bin/); the SQLite
# databases go into OUT_DIR (default PROGRAM_DIR/Exam). Each is built beside its place and
# moved there when complete, so a failed run leaves no half-made database.
# With --db the content of Exam/exam.db goes into the database that CONNECTION names
# instead: the database must be empty (an SQLite file must not exist yet; a PostgreSQL
# CONNECTION names the database's owner); the client role, when given, is created for the
# program to connect as.
set -euo pipefail
usage() {
    echo "usage: $0 PROGRAM_DIR [OUT_DIR] [--db CONNECTION [--client-role ROLE --client-password PW]]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
stage=$1
shift
out=$stage/Exam
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    out=$1
    shift
fi
connection= client_role= client_password=
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
        --db) connection=$2 ;;
        --client-role) client_role=$2 ;;
        --client-password) client_password=$2 ;;
        *) usage ;;
    esac
    shift 2
done
if [ -n "$client_role$client_password" ] && { [ -z "$connection" ] || [ -z "$client_role" ] || [ -z "$client_password" ]; }; then
    usage
fi
tool="$stage/vellora-examdb"
mkdir -p "$out"

# Topic class (first letter of the topic name) of each practice topic.
topic_class() {
    case "$1" in
        civil-* | hearing-*) echo M ;;
        criminal-* | indictment-*) echo C ;;
        *) echo B ;;
    esac
}

# build CONNECTION COURT COURT_NAME UNIT DEPT [INIT_OPTION...]
build() {
    local court=$2 court_name=$3 unit=$4 dept=$5
    export VELLORA_EXAMDB=$1
    shift 5
    "$tool" init "$@"
    "$tool" court add "$court" "$court_name"
    "$tool" account add DEMO --court "$court" --unit "$unit" --dept "$dept" --name 示範考生 \
        --password demo --birth 1990-01-01
    "$tool" account add DEMO2 --court "$court" --unit "$unit" --dept "$dept" --name 示範考生二 \
        --password demo2 --birth 1985-06-15 --live-speed
    "$tool" parameters set 1 EXAM_Count=5 DISP_Words=2 DISP_Input=2 EXAM_Time=5 SPH_Speed=-1 \
        USER_Wait=-1 USER_Hint=1 TYPE_Voice=-1 Score_Detail=1 EXAM_TopicNo=0 Topic_Count=3
    local first month next
    first=$(date +%Y-%m-01)
    for i in $(seq 0 11); do
        month=$(date -d "$first +$i month" +%Y-%m-%d)
        next=$(date -d "$first +$((i + 1)) month" +%Y-%m-%d)
        "$tool" period add "$(date -d "$month" +%Y年%m月)" "$month" "$next" --group 1
    done
    local topic name
    for topic in "$stage"/Subject/*.txt; do
        [ -f "$topic" ] || continue
        name=$(basename "$topic" .txt)
        "$tool" topic add "$topic" --name "$(topic_class "$name")-$name" >/dev/null
    done
    # An SQLite demo keeps its scores in a file on this machine; a server keeps them there.
    local where=成績只存在本機。
    case "$VELLORA_EXAMDB" in
        Driver=SQLite* | *.db) ;;
        *) where=成績存在這個資料庫伺服器。 ;;
    esac
    "$tool" news add 歡迎使用示範考場 --content "這是示範用的考試資料庫，$where" \
        --expires "$(date -d "$first +12 month" +%Y-%m-%d)"
}

# An SQLite database is made under a temporary name and moved into place when complete.
build_sqlite() {
    local final=$1
    shift
    rm -f "$final.part" "$final.part-wal" "$final.part-shm" "$final-wal" "$final-shm"
    build "Driver=SQLite;Database=$final.part" "$@"
    mv -f "$final.part" "$final"
}

if [ -n "$connection" ]; then
    if [ -n "$client_role" ]; then
        build "$connection" TPD 臺灣臺北地方法院 V1 紀錄科 --client-role "$client_role" \
            --client-password "$client_password"
    else
        build "$connection" TPD 臺灣臺北地方法院 V1 紀錄科
    fi
    exit 0
fi
build_sqlite "$out/exam.db" TPD 臺灣臺北地方法院 V1 紀錄科
build_sqlite "$out/exam2.db" TPD 臺灣臺北地方法院 A1 行政科
