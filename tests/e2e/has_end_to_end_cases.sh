#!/usr/bin/env bash
# has_end_to_end_cases DIR: the tests of the build in DIR include the
# end-to-end cases, so that a suite run there shows the program's own runs;
# fails, saying so, otherwise.
set -euo pipefail
listed=$(ctest --test-dir "$1" -N -R '^EndToEnd\.')
grep -q -E '^Total Tests: [1-9]' <<<"$listed" || { echo "no end-to-end tests in $1" >&2; exit 1; }
