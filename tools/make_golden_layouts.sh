#!/bin/sh
# Regenerates the record layout golden tables under tests/data/ with gfortran.
# Only needed when the generator changes; the tables are committed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gfortran -std=f2018 -O0 -o "$work/golden_layouts" "$here/golden_layouts.f90"
mkdir -p "$data"
"$work/golden_layouts" "$data"
wc -l "$data"/record_layout_output.txt "$data"/record_layout_input.txt \
    "$data"/record_layout_walks.txt
