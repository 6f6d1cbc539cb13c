# Shared by the benchmark scripts, which source it after setting `here` (the
# bench folder), `work` (their scratch folder), `runs` and `bench_name` (the
# script's name, for messages). A script may set `before_run` to a command run
# before each timed run (default: nothing).

# Makes the generated tree NAME of ENTRIES entries under $work once (seed 1);
# a tree whose making was interrupted is made anew.
make_tree() {  # name entries
    local tree="$work/$1"
    if [ ! -f "$tree.done" ]; then
        rm -rf "$tree"
        echo "making $tree ($2 entries)..." >&2
        python3 "$here/make_tree.py" "$tree" "$2" 1 >/dev/null
        touch "$tree.done"
    fi
}

# Runs the command RUNS times under GNU time and prints the median of the
# elapsed seconds and the largest peak memory (KB). A failed run ends the
# benchmark with LABEL and the command's error output.
timed_runs() {  # label command...
    local label="$1"; shift
    local times=() peak=0 seconds kb
    for ((i = 0; i < runs; i++)); do
        ${before_run:-:}
        /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>"$work/err.txt" ||
            { echo "$bench_name: $label failed: $(cat "$work/err.txt")" >&2; exit 1; }
        read -r seconds kb <"$work/time.txt"
        times+=("$seconds")
        [ "$kb" -gt "$peak" ] && peak="$kb"
    done
    echo "$(median "${times[@]}") $peak"
}

# The median of the numbers given (the lower middle one of an even count).
median() {  # number...
    printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
