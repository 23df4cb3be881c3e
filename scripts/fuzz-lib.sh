# What scripts/fuzz and scripts/fuzz-all share (sourced, not run): the clang
# libFuzzer build and one run of one target.
#   KORVEX_FUZZ_BUILD   the build folder (default build/fuzz)
#   KORVEX_JOBS         parallel build jobs (default: all cores)
# Every file fuzz/<name>.cpp but ReplayMain.cpp is a target; its seeds are in
# fuzz/corpus/<name>/, what libFuzzer adds to them in <build>/corpus/<name>/, and
# the inputs that crashed, leaked, ran out of memory or time in fuzz/crashes/<name>/,
# from where they replay in CI.

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build=${KORVEX_FUZZ_BUILD:-$fuzz_root/build/fuzz}

# The names of the targets, one a line.
fuzz_targets() {
  (cd "$fuzz_root/fuzz" && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||' | grep -vx ReplayMain)
}

# Installs what is missing and configures the libFuzzer build.
fuzz_configure() {
  "$fuzz_root/scripts/install-deps" --fuzz
  CC=clang CXX=clang++ cmake -S "$fuzz_root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKORVEX_SANITIZE=ON -DKORVEX_TESTS=OFF -DKORVEX_LIBFUZZER=ON >/dev/null
}

# Builds the named targets.
fuzz_build_targets() {
  local targets=()
  for name in "$@"; do targets+=("fuzz_$name"); done
  cmake --build "$fuzz_build" -j "${KORVEX_JOBS:-$(nproc)}" --target "${targets[@]}"
}

# Runs one target for the given seconds, with further libFuzzer options after them.
# It runs in a working folder of its own (<build>/work/<name>, emptied first): what
# the code under test writes into the current folder stays there.
fuzz_run() {
  local name=$1 seconds=$2
  shift 2
  local work=$fuzz_build/work/$name
  rm -rf "$work"
  mkdir -p "$fuzz_root/fuzz/crashes/$name" "$fuzz_build/corpus/$name" "$work"
  (cd "$work" && "$fuzz_build/fuzz/fuzz_$name" -max_total_time="$seconds" \
    -artifact_prefix="$fuzz_root/fuzz/crashes/$name/" "$@" "$fuzz_build/corpus/$name" "$fuzz_root/fuzz/corpus/$name")
}
