#!/usr/bin/env bash
# Every public header compiles alone, twice included, without a warning: as
# C++17, and the headers of the C boundary also as C11 and C17 (in the 32-bit
# build, with -m32, which also runs their layout checks).
# Usage: public_headers.sh CC CXX INCLUDE-DIR [FLAGS...]
set -u
cc=$1 cxx=$2 include=$3
shift 3
flags=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -fsyntax-only -I"$include")
for f in "$@"; do [ -n "$f" ] && flags+=("$f"); done  # ctest passes an empty flag as ""
# What a C host includes; the rest are C++ class interfaces.
c_headers=(audio_api bitmap_wave com_types demux_api export file_info_api fourcc host_api host_records
           inspect media_info path_source picture_api picture_size registration version aviplug)
failures=0

# compile LANGUAGE-FLAGS... -- HEADER
compile() {
  local header=${@: -1}
  local source
  # A declaration of its own, so that a header of macros alone is no empty
  # translation unit.
  source=$(printf '#include "%s"\n#include "%s"\ntypedef int header_compiles;\n' "$header" "$header")
  if ! printf '%s\n' "$source" | "${@:1:$#-1}" "${flags[@]}" - 2>&1; then
    echo "FAIL: $header with ${*:1:$#-1}" >&2
    failures=$((failures + 1))
  fi
}

for h in "${c_headers[@]}"; do
  [ -f "$include/aviplug/$h.h" ] || { echo "FAIL: no aviplug/$h.h" >&2; failures=$((failures + 1)); }
  compile "$cc" -std=c11 -x c "aviplug/$h.h"
  compile "$cc" -std=c17 -x c "aviplug/$h.h"
done
while IFS= read -r path; do
  compile "$cxx" -std=c++17 -x c++ "${path#"$include"/}"
done < <(find "$include/aviplug" -name '*.h' | sort)

if [ "$failures" -ne 0 ]; then
  echo "$failures header compile(s) failed" >&2
  exit 1
fi
echo "public headers: C++17 each; C11 and C17 for ${#c_headers[@]} of them"
