#!/bin/sh
# The folders of src/ in layer order, lowest first: a source may include
# headers of its own folder and of folders listed before it, never of a
# folder after it. Window folders (Qt Widgets) come last but for cli: no
# window-free folder includes a window folder, and the command line on top
# includes no window folder either. main.cpp, above every folder, is not
# checked; nor are tests and benchmarks, which may use any layer. A
# window-free folder includes no Qt header, and each folder's CMakeLists.txt
# builds all its sources into one library (quarrion_core for window-free
# folders, quarrion_gui for window folders), and the top CMakeLists.txt adds
# the folders in this order. Prints each offending line and fails when there
# is one.
#
#   layers_test.sh SOURCE_DIR
set -u
src=${1:?usage: layers_test.sh SOURCE_DIR}/src

window_free="platform settings store scan exchange display export session"
window="widgets tree views app"
top="cli"
order="$window_free $window $top"

level() {
    n=0
    for f in $order; do
        [ "$f" = "$1" ] && { echo $n; return; }
        n=$((n + 1))
    done
    echo -1
}
is_window() {
    for f in $window; do [ "$f" = "$1" ] && return 0; done
    return 1
}

failed=0
# The top CMakeLists.txt adds the folders in the same order.
listed=$(sed -n 's/^foreach(dir \(.*\))$/\1/p' "$src/../CMakeLists.txt" | sed 's/ *resources//')
if [ "$listed" != "$order" ]; then
    echo "CMakeLists.txt adds the folders as \"$listed\", not in the layer order \"$order\""
    failed=1
fi
# Every folder of src/ with sources must be placed in the order.
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    [ "$folder" = resources ] && continue
    if [ "$(level "$folder")" -lt 0 ]; then
        echo "src/$folder: folder not in the layer order of $0"
        failed=1
    fi
done

found=$(mktemp)
trap 'rm -f "$found"' EXIT
for file in $(cd "$src" && find . -mindepth 2 \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | sort); do
    folder=${file%%/*}
    [ "$folder" = resources ] && continue
    own=$(level "$folder")
    [ "$own" -lt 0 ] && continue  # reported above
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/' "$src/$file" |
        while IFS= read -r line; do
            target=$(printf '%s\n' "$line" | sed 's#^[^"]*"\([a-z_]*\)/.*#\1#')
            [ "$target" = "$folder" ] && continue
            to=$(level "$target")
            reason=""
            if [ "$to" -lt 0 ]; then
                reason="includes a folder not in the layer order"
            elif [ "$to" -gt "$own" ]; then
                reason="points up: $folder is below $target"
            elif ! is_window "$folder" && is_window "$target"; then
                reason="window-free $folder includes window folder $target"
            fi
            [ -n "$reason" ] && echo "src/$file:${line%%:*}: $reason: ${line#*:}"
        done
    # A window-free folder uses no Qt at all.
    if ! is_window "$folder"; then
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$src/$file" |
            sed "s#^\([0-9]*\):#src/$file:\1: window-free $folder includes Qt: #"
    fi
done >"$found"
if [ -s "$found" ]; then
    cat "$found"
    failed=1
fi
# Each folder builds whole into one library: no exception lists.
for list in "$src"/*/CMakeLists.txt; do
    folder=$(basename "$(dirname "$list")")
    [ "$folder" = resources ] && continue
    if is_window "$folder"; then want=quarrion_gui; else want=quarrion_core; fi
    if grep -q 'REMOVE_ITEM' "$list" || ! grep -q "target_sources($want " "$list" ||
        grep 'target_sources(quarrion_' "$list" | grep -vq "target_sources($want "; then
        echo "src/$folder/CMakeLists.txt: the folder does not build whole into $want"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "layers: every include points down or sideways within its folder"
exit $failed
