# What scripts/test and scripts/test-whole share (sourced, not run): the test
# build (AddressSanitizer + UndefinedBehaviorSanitizer) and the sanitizer options
# its programs run with.
#   KORVEX_TEST_BUILD   the build folder (default build/test)
#   KORVEX_JOBS         parallel jobs (default: all cores)
#   ASAN_OPTIONS, UBSAN_OPTIONS   replace the options set here

test_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
test_build=${KORVEX_TEST_BUILD:-$test_root/build/test}
test_jobs=${KORVEX_JOBS:-$(nproc)}

# Installs what is missing, then configures and builds the test configuration.
test_configure_and_build() {
  "$test_root/scripts/install-deps"
  cmake -S "$test_root" -B "$test_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_TESTS=ON >/dev/null
  cmake --build "$test_build" -j "$test_jobs"
}

# intercept_tls_get_addr=0: the sanitizer's guess at the start of a dynamically
# loaded library's thread-local block (libdw, loaded for backtraces) misreads a
# block that the allocator happens to place 16 bytes into a page, and the leak
# check at exit then crashes on the range it made up.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
