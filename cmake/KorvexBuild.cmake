# Compiler settings shared by every target of the tree.

find_program(KORVEX_CCACHE ccache)
if(KORVEX_CCACHE)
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

add_library(korvex_flags INTERFACE)
target_compile_options(korvex_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(korvex_flags INTERFACE _FILE_OFFSET_BITS=64)

if(KORVEX_SANITIZE)
  set(KORVEX_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(korvex_flags INTERFACE ${KORVEX_SAN_FLAGS} -O1 -g)
  target_link_options(korvex_flags INTERFACE ${KORVEX_SAN_FLAGS})
endif()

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
