#!/usr/bin/env bash
# Static analysis of the program's sources (warnings, performance, portability, and errors):
# prints each finding and fails when there is any. Usage: cppcheck.sh [source dir]
set -uo pipefail
src=${1:-$(dirname "$0")/..}
cd "$src" || exit 1
out=$(cppcheck -q -j "$(nproc)" --enable=warning,performance,portability --std=c++20 \
  --language=c++ -I . --suppress=missingIncludeSystem --inline-suppr \
  --template='{file}:{line}: {severity} {id}: {message}' \
  res platform framework model view app 2>&1)
status=$?
# The runtime-class macro (QM_DECLARE_DYNAMIC) gives each class a record of its own under the
# name of its base's, on purpose: that is the one finding left out.
findings=$(grep -v "duplInheritedMember: .* variable with name 'classInfo' " <<<"$out")
if [ $status -ne 0 ] || [ -n "$findings" ]; then
  echo "$findings"
  exit 1
fi
echo "cppcheck: no findings"
