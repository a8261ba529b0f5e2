#!/bin/sh
# own-folders.sh REPORT-NAME PROGRAM ARGS...: runs PROGRAM ARGS --data DATA --report REPORT with a
# data folder made for this run and removed after it, so that runs sharing a build never remove
# or write over each other's. REPORT is $ZUNT_TEST_PICTURES/REPORT-NAME where that variable names
# a folder, else inside DATA. Meant to run as root of a network namespace of its own: brings up
# its loopback first.
set -eu
name=$1
shift
ip link set lo up
data=$(mktemp -d "${TMPDIR:-/tmp}/zunt-$name-XXXXXX")
trap 'rm -rf "$data"' EXIT
trap 'exit 143' TERM INT HUP
report="${ZUNT_TEST_PICTURES:-$data}/$name"
rm -rf "$report"
status=0
"$@" --data "$data/data" --report "$report" || status=$?
exit $status
