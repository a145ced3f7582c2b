#!/usr/bin/env bash
# scripts/run as a new user runs it, in a fresh build folder: over a bad
# file, a missing one and a good one it reports both failures, shows the good
# file and exits 1; then `cmake --install` of that folder, with nothing else
# built, installs the whole prefix (libraries, tool, manual page, headers,
# CMake package, pkg-config files), whose tool runs.
# Usage: run_install_test.sh SOURCE_ROOT
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# A build of its own beside the test's: a share of the machine, not all of it.
export AVIPLUG_JOBS=${AVIPLUG_JOBS:-2} AVIPLUG_RUN_BUILD=$work/build

printf 'not an AVI file\n' >"$work/bad.avi"
sample=$work/build/sample/sample.avi  # scripts/run writes it before it reads the files
"$root/scripts/run" "$work/bad.avi" "$work/missing.avi" "$sample" >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 1 ] || fail "scripts/run over a bad, a missing and a good file exited $status, not 1: $(cat "$work/err.txt")"
grep -q "$work/bad.avi is not an AVI file" "$work/err.txt" || fail "scripts/run did not report the bad file"
grep -q "cannot read $work/missing.avi: No such file or directory" "$work/err.txt" ||
  fail "scripts/run did not report the missing file"
# The good file after them is probed and scanned.
[ "$(grep -c "^$sample\$" "$work/out.txt")" -eq 2 ] && grep -q "100 blocks" "$work/out.txt" ||
  fail "scripts/run did not show the good file after the bad ones: $(cat "$work/out.txt")"
"$root/scripts/run" >/dev/null 2>"$work/err.txt" || fail "scripts/run on the sample failed: $(cat "$work/err.txt")"

prefix=$work/prefix
cmake --install "$work/build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install after scripts/run failed: $(tail -n 5 "$work/install.log")"
for file in lib/libaviplug.so lib/libaviplug-inspect.so lib/libaviplug-host.so bin/aviplug \
    share/man/man1/aviplug.1 include/aviplug/aviplug.h include/aviplug/inspect.h \
    lib/cmake/aviplug/aviplugConfig.cmake lib/pkgconfig/aviplug.pc; do
  [ -s "$prefix/$file" ] || fail "the prefix has no $file"
done
[ "$(head -c 3 "$prefix/share/man/man1/aviplug.1" 2>/dev/null)" = ".TH" ] || fail "the manual page is not a manual page"
env -u AVIPLUG_PLUGIN "$prefix/bin/aviplug" info | grep -q "^plug-in   $prefix/bin/../lib/libaviplug.so" ||
  fail "the installed tool did not load the installed plug-in"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of scripts/run and the install failed"
  exit 1
fi
echo "scripts/run went on over every file; its folder installed whole"
