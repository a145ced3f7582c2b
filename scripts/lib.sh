# Shared by scripts/run, scripts/test and scripts/fuzz.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# AVIPLUG_JOBS caps the parallel build and test jobs on a shared machine.
jobs=${AVIPLUG_JOBS:-$(nproc 2>/dev/null || echo 2)}

if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
else
  generator=()
fi

# configure BUILD_DIR [CMAKE ARGS...]: configures the folder when it has not
# been configured with these arguments and this compiler. CMake keeps the
# options and the compiler of its first run in its cache, so a folder made
# with others is configured afresh rather than built with what it remembers.
configure() {
  local dir=$1
  shift
  local wanted stamp=$dir.configure.args
  wanted=$(printf '%s\n' "CC=${CC:-}" "CXX=${CXX:-}" "${generator[@]}" "$@")
  if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    return 0
  fi
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  cmake -S "$root" -B "$dir" "${generator[@]}" "$@" >"$dir.configure.log" 2>&1 || {
    cat "$dir.configure.log" >&2
    rm -f "$stamp"
    return 1
  }
  printf '%s\n' "$wanted" >"$stamp"
}
