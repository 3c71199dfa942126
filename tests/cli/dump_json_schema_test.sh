#!/usr/bin/env bash
# The JSON of `stravio dump --json` on real link files, bookmark exports and a scan, validated against the
# documented schema; a document that breaks it (a kind whose name does not match) must be refused.
set -euo pipefail
stravio=$1
source_dir=$2
schema=$source_dir/docs/dump-json.schema.json
validate=$source_dir/tests/cli/validate_json.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=("$source_dir"/tests/cli/data/*.html "$source_dir"/tests/cli/expected/*/convert.html
    "$source_dir"/tests/cli/expected/scan/*.html)
for input in "${inputs[@]}"; do
    "$stravio" dump --json "$input" >"$work/$(basename "$(dirname "$input")")-$(basename "$input").json"
done
mkdir -p "$work/docs/sub"
echo a >"$work/docs/a.htm"
echo b >"$work/docs/sub/b.html"
"$stravio" scan "$work/docs" --deploy "$work/site" | "$stravio" dump --json - >"$work/scan.json"
grep -q '"kindName":"local-file"' "$work/scan.json"
python3 "$validate" "$schema" "$work"/*.json
echo "${#inputs[@]} link files and a scan match the schema"

# The schema holds the names to the numbers.
sed 's/"kind":2,"kindName":"same-window"/"kind":1,"kindName":"same-window"/' "$work/data-mixed.html.json" >"$work/broken.json.bad"
if cmp -s "$work/data-mixed.html.json" "$work/broken.json.bad"; then
    echo "FAIL: the fixture has no same-window link to break" >&2
    exit 1
fi
if python3 "$validate" "$schema" "$work/broken.json.bad" 2>/dev/null; then
    echo "FAIL: a kind that does not match its name was accepted" >&2
    exit 1
fi
echo "a mismatched kind name is refused"
