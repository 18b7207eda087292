# Sourced by the scripts: each step prints one line, its commands' output
# goes into one log file per run, and a step that fails prints the lines of
# its output that name the cause (scripts/log-cause.sh) and the log's path.
# Scripts started by a script write into the caller's log.
#
#   source "$(dirname "$0")/steps.sh"
#   step "build" cmake --build --preset default

if [ -z "${VORMEL_LOG:-}" ]; then
    log_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/logs"
    mkdir -p "$log_dir"
    VORMEL_LOG="$log_dir/$(basename "$0" .sh).log"
    : >"$VORMEL_LOG"
    export VORMEL_LOG
fi

# step DESCRIPTION COMMAND [ARG...]
step() {
    local what=$1
    shift
    echo "== $what"
    printf '\n== %s\n$ %s\n' "$what" "$*" >>"$VORMEL_LOG"
    local first
    first=$(($(wc -l <"$VORMEL_LOG") + 1))
    if ! "$@" >>"$VORMEL_LOG" 2>&1; then
        echo "failed: $what" >&2
        "$(dirname "${BASH_SOURCE[0]}")/log-cause.sh" "$VORMEL_LOG" "$first" >&2
        echo "The whole output is in $VORMEL_LOG" >&2
        exit 1
    fi
}
