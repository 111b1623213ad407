#!/usr/bin/env bash
# Builds the demo exam databases of a staged program: Exam/exam.db (value "Connection")
# and Exam/exam2.db (value "Connection2"), SQLite, each with the demo accounts, exam
# periods for this month and the next eleven, one parameter group, the practice topics of
# Subject/ and an announcement. The accounts are listed in README.md.
# Usage: scripts/demo-examdb.sh STAGE_DIR
set -euo pipefail
stage=$1
tool="$stage/vellora-examdb"
mkdir -p "$stage/Exam"

# Topic class (first letter of the topic name) of each practice topic.
topic_class() {
    case "$1" in
        civil-* | hearing-*) echo M ;;
        criminal-* | indictment-*) echo C ;;
        *) echo B ;;
    esac
}

build() {
    local db=$1 court=$2 court_name=$3 unit=$4 dept=$5
    rm -f "$db" "$db-wal" "$db-shm"
    export VELLORA_EXAMDB="Driver=SQLite;Database=$db"
    "$tool" init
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
    "$tool" news add 歡迎使用示範考場 --content "這是示範用的考試資料庫，成績只存在本機。" \
        --expires "$(date -d "$first +12 month" +%Y-%m-%d)"
}

build "$stage/Exam/exam.db" TPD 臺灣臺北地方法院 V1 紀錄科
build "$stage/Exam/exam2.db" TPD 臺灣臺北地方法院 A1 行政科
