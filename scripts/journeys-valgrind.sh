#!/usr/bin/env bash
# The journeys that rebuild documents, under valgrind's memcheck: writing a
# thought with every kind of block, and moving between thoughts with code
# blocks on a generated library (each move renders a whole document again).
# Memcheck sees every access, Qt's own included, which the sanitizers do not;
# any error it reports fails the journey, naming the step. Slow (the program
# runs some twenty times slower): a local check, not part of CI.
#
#   scripts/journeys-valgrind.sh [GoogleTest filter]
#
# Uses build/ (configured by make), builds what the journeys need.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "journeys-valgrind: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
filter="${1:-WritingJourney.*:NavigationJourney.*:CrashReplay.NewThoughtTwoLines*}"
cmake --build build -j "${JOBS:-3}" --target velmora velmora_generate_library test_Velmora_journeys
# Each journey names its own log folder in VELMORA_SANITIZER_LOG. The script
# engine generates code as it runs: memcheck must look for changed code.
export VELMORA_E2E_WRAPPER="valgrind --tool=memcheck --leak-check=no --num-callers=40 --smc-check=all-non-file \
--suppressions=$PWD/tests/support/valgrind.supp --log-file=%q{VELMORA_SANITIZER_LOG}valgrind.%p"
export VELMORA_JOURNEY_SLOWDOWN="${VELMORA_JOURNEY_SLOWDOWN:-12}"
cd build
QT_QPA_PLATFORM=offscreen tests/test_Velmora_journeys --gtest_filter="$filter"
