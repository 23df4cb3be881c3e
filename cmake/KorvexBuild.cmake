# Compiler settings shared by every target of the tree.

# A launcher given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=...) wins.
find_program(KORVEX_CCACHE ccache)
if(KORVEX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${KORVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVEX_CCACHE})
endif()

# lld links the large sanitized test programs several times faster than the
# default linker; every program and shared object of the tree links with it
# where the compiler can use it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KORVEX_LINKER_LLD)
if(KORVEX_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Unity builds: each target's sources compile in batches of eight files per
# translation unit, so the shared headers (the standard library's, JsonCpp's,
# GoogleTest's) are parsed and their templates compiled once per batch instead of
# once per file; with the sanitizers on, this more than halves the build's cost.
# Names local to a source file (anonymous namespaces, statics) must therefore be
# unique among the sources of its target.
option(KORVEX_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${KORVEX_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

add_library(korvex_flags INTERFACE)
target_compile_options(korvex_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
# g++ 12, optimising, reports the standard library's own string and vector copies
# as overflowing, overread or overlapping (-Wrestrict, -Wstringop-overflow,
# -Wstringop-overread, -Warray-bounds) depending on what it inlines where: in a
# unity build, on which sources happen to share a batch, so the reports come and
# go with unrelated changes (a push_back of a string literal among them). They are
# not about our code; the sanitizers of the test build check the same accesses as
# they run.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvex_flags INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
# A warning in our own code fails the build of the test configuration, the one CI
# builds, so that none creeps in; a release build only reports them, so that a
# newer compiler's new warnings do not stop a user's build. Only the code of our
# targets is judged: the packages' headers come in as system headers, where the
# compiler stays silent. Judged with g++, the compiler the builds and CI use; the
# on-demand clang builds for fuzzing only warn.
option(KORVEX_WARNINGS_AS_ERRORS "Treat compiler warnings in the project's own code as errors (g++)" ${KORVEX_TESTS})
if(KORVEX_WARNINGS_AS_ERRORS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(korvex_flags INTERFACE -Werror)
endif()
target_compile_definitions(korvex_flags INTERFACE _FILE_OFFSET_BITS=64)
# g++ warns when a class uses a type of an anonymous namespace from a file other
# than the one compiled, which in a unity build is every source of a batch.
if(KORVEX_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(korvex_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(KORVEX_SANITIZE)
  # g++'s "undefined" group leaves out float-cast-overflow (a double converted to
  # an integer type that cannot hold it), so it is named on its own; like every
  # other report it ends the program.
  set(KORVEX_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Line tables and function names only (-g1): the sanitizers' reports still name
  # function, file and line of every frame, at a fraction of the full debug
  # information's cost to compile and link.
  # The test programs' own sources (GoogleTest cases, fixtures: large functions
  # that run once) compile without optimisation, which costs about a third less
  # with the sanitizers' instrumentation; the code under test keeps -O1.
  target_compile_options(korvex_flags INTERFACE ${KORVEX_SAN_FLAGS}
    $<IF:$<BOOL:$<TARGET_PROPERTY:KORVEX_TEST_PROGRAM>>,-O0,-O1> -g1)
  target_link_options(korvex_flags INTERFACE ${KORVEX_SAN_FLAGS})
endif()

# Test programs link as position-dependent executables: they carry the library's
# objects, and as position-independent ones every start relocated some three
# million pointers, about half of the start-up cost that each CTest test (one
# per suite) pays.
target_link_options(korvex_flags INTERFACE $<$<BOOL:$<TARGET_PROPERTY:KORVEX_TEST_PROGRAM>>:-no-pie>)

# libFuzzer builds instrument the library too, so the fuzzer sees its coverage.
if(KORVEX_LIBFUZZER)
  target_compile_options(korvex_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Symbols of our shared objects are hidden unless marked for export.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Our shared objects bind their own references to themselves and must resolve
# every symbol when they are linked; with clang's sanitizers the runtime comes
# with the executable, so that check is left out there.
set(KORVEX_SHARED_LINK_OPTIONS -Wl,-Bsymbolic)
if(NOT (KORVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  list(APPEND KORVEX_SHARED_LINK_OPTIONS -Wl,--no-undefined)
endif()
