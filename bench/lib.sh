# Shared by the benchmark scripts (sourced, not run): where things are, building the
# tools they time, a scratch folder that goes away, and reading peak memory.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(dirname "$BENCH_DIR")
BUILD_DIR=${VELLMORN_BENCH_BUILD:-$REPO_DIR/build/linux}
WORK_PARENT=${TMPDIR:-/tmp}
KEEP_WORK=0

die() {
    echo "$(basename "$0"): $*" >&2
    exit 2
}

# Builds the given targets of the Linux preset when one of their programs is missing.
ensure_built() {
    local target missing=0
    for target in "$@"; do
        [[ -x $BUILD_DIR/bench/$target || -x $BUILD_DIR/tools/$target ]] || missing=1
    done
    ((missing)) || return 0
    echo "building $* in $BUILD_DIR" >&2
    if [[ ! -f $BUILD_DIR/CMakeCache.txt ]]; then
        cmake --preset linux -S "$REPO_DIR" -B "$BUILD_DIR" >&2
    fi
    cmake --build "$BUILD_DIR" --target "$@" >&2
}

# Makes the scratch folder WORK under WORK_PARENT and removes it on exit unless KEEP_WORK.
make_work_dir() {
    mkdir -p "$WORK_PARENT"
    WORK=$(mktemp -d "$WORK_PARENT/vellmorn-bench.XXXXXX")
    trap remove_work_dir EXIT
}

remove_work_dir() {
    if ((KEEP_WORK)); then
        echo "kept $WORK" >&2
    else
        rm -rf "$WORK"
    fi
}

# Peak resident memory in KiB of one run of a command (its arguments follow), with its
# standard output sent to the file named first. No shell in between: its own memory would
# count as well.
peak_rss_kib() {
    local output=$1 report=$WORK/time-report
    shift
    /usr/bin/time -v -o "$report" "$@" >"$output"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$report"
}

# The backup set that a backup into root made (the only folder there).
only_set_in() {
    local sets=("$1"/*/)
    [[ ${#sets[@]} -eq 1 && -d ${sets[0]} ]] || die "expected one backup set in $1"
    echo "${sets[0]%/}"
}

# The commit the sources are at, marked when the core or the benchmarks differ from it.
source_version() {
    local version
    version=$(git -C "$REPO_DIR" rev-parse --short HEAD)
    [[ -n $(git -C "$REPO_DIR" status --porcelain -- src bench) ]] && version+=" with uncommitted changes in src or bench"
    echo "$version"
}
