#!/usr/bin/env bash
# Builds the package with scripts/package while CMake refuses to find GoogleTest and Google
# Benchmark: configuring and building without tests and benchmarks must need neither. Leaves the
# build and its packages in BUILD for the package test. QT-MAJOR picks the Qt they are built with.
# Usage: withouttesttools.sh SOURCE-DIR BUILD [QT-MAJOR]
set -euo pipefail
source_dir=$1 build=$2 qt_major=${3:-}

"$source_dir/scripts/package" "$build" "$build/out" ${qt_major:+"-DTESSARIX_QT_MAJOR=$qt_major"} \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

grep -qx 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" || { echo "BUILD_TESTING is not off" >&2; exit 1; }
# The programs are all that was built: no test, benchmark or helper executable.
built=$(find "$build" -path "$build/CMakeFiles" -prune -o -path "$build/_CPack_Packages" -prune -o \
          -path "$build/out" -prune -o -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')
if [ "$built" != "tessarix-sim tessarix-ui " ]; then
  echo "expected only tessarix-sim and tessarix-ui to be built, found: $built" >&2
  exit 1
fi
echo "built without the test tools: $built"
