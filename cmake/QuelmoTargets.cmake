# Helpers that give every folder the same shape: one library per folder,
# one test executable per test folder, warnings as errors on our own code.

set(QUELMO_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # At -O3, g++ 12 misreads inlined standard-library code: std::string
  # concatenation as an overlapping memcpy (GCC bug 105329) and a vector's
  # own deallocation as freeing a non-heap pointer. Both false positives.
  list(APPEND QUELMO_WARNINGS -Wno-restrict -Wno-free-nonheap-object)
endif()

# The ThreadSanitizer build of the test command runs only the concurrent
# suites: with this option the executables it never runs (the other suites and
# the benchmarks) compile without instrumentation or debug info, still at the
# same optimisation and warnings, while every library stays instrumented.
option(QUELMO_SANITIZE_CONCURRENT_ONLY "Instrument only the libraries and the concurrent suites" OFF)
if(QUELMO_SANITIZE)
  add_compile_options(
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUELMO_UNINSTRUMENTED>>>:-fsanitize=${QUELMO_SANITIZE};-fno-omit-frame-pointer;-fno-sanitize-recover=all>")
  add_link_options(-fsanitize=${QUELMO_SANITIZE})
  if(QUELMO_SANITIZE MATCHES "thread")
    # g++ warns that TSan does not model asio's atomic_thread_fence; asio's
    # fences pair with atomics TSan does see, so the warning is noise here.
    add_compile_options(-Wno-tsan)
  endif()
endif()
if(QUELMO_FUZZ)
  # The same build runs every suite under ASan+UBSan; only the code the fuzz
  # targets reach (platform and engine) pays for coverage instrumentation.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
# Each test case runs in a process of its own: position-dependent executables
# start faster, as the loader has no relative relocations to apply (hundreds
# of thousands in a position-independent sanitizer build). ASan supports them.
if(QUELMO_FUZZ OR QUELMO_SANITIZE MATCHES "address")
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# An executable the sanitized build compiles but never runs (see
# QUELMO_SANITIZE_CONCURRENT_ONLY). It still links the sanitizer's runtime,
# which its instrumented libraries call.
function(quelmo_unrun target)
  if(QUELMO_SANITIZE AND QUELMO_SANITIZE_CONCURRENT_ONLY)
    set_target_properties(${target} PROPERTIES QUELMO_UNINSTRUMENTED ON)
    target_compile_options(${target} PRIVATE -g0)
  endif()
endfunction()

# Coverage for the fuzzer, on the libraries of the platform and the engine.
function(quelmo_fuzz_coverage target)
  if(QUELMO_FUZZ AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/(platform|engine)(/|$)")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Coverage for the fuzzer on single files of a user-interface folder: the
# readers of outside data that live with their screens.
function(quelmo_fuzz_coverage_sources)
  if(QUELMO_FUZZ)
    # Their flags differ from the library's precompiled header, which clang
    # would then refuse: they parse their headers themselves.
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fsanitize=fuzzer-no-link
                                SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Unity builds (the test command's sanitizer builds): each folder's files are
# compiled in batches, so the heavy headers they share are read once a batch
# instead of once a file. Files keep their own includes: the plain build,
# file by file, fails when one leans on a neighbour's.
option(QUELMO_UNITY "Compile each folder in batches of files (unity build)" OFF)
set(QUELMO_UNITY_BATCH 16 CACHE STRING "Files per unity batch (0: one batch a target)")
# OFF: only the suites are batched, and the libraries are compiled file by
# file, so that one build both runs the suites and checks each file's includes.
option(QUELMO_UNITY_LIBRARIES "With QUELMO_UNITY, batch the libraries too" ON)
function(quelmo_unity target)
  get_target_property(type ${target} TYPE)
  if(QUELMO_UNITY AND (QUELMO_UNITY_LIBRARIES OR type STREQUAL "EXECUTABLE"))
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUELMO_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # In a batch every file counts as included, so g++ would flag each class
      # holding a member of a file-local type.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Precompiled standard headers (and fmt, which the log header brings to most
# files) for builds compiled file by file, where every file would otherwise
# parse them again: the test command's plain build. Heavier third-party headers
# stay out: a file that does not use them would pay to load them. Batched
# builds gain nothing from it, and a folder of one or two files spends more
# on its header than it saves.
option(QUELMO_PCH "Precompile the standard headers of each library" OFF)
function(quelmo_pch target)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  get_target_property(unity ${target} UNITY_BUILD)
  if(QUELMO_PCH AND count GREATER 3 AND NOT unity)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <chrono> <functional> <map> <memory> <optional> <ostream> <string> <vector>
      <fmt/format.h>)
  endif()
endfunction()

function(quelmo_warnings target)
  target_compile_options(${target} PRIVATE ${QUELMO_WARNINGS})
endfunction()

# quelmo_borrows(<module> <library>...)
# A module the program loads at run time compiles against libraries of the
# program without linking them: it finds their code in the program, which
# exports it, when it loads (a second copy would have state of its own).
function(quelmo_borrows module)
  foreach(lib IN LISTS ARGN)
    target_include_directories(${module} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${module} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
endfunction()

# quelmo_library(<name> [EXCLUDE file...] [DEPS target...])
# Builds every .cpp of the current folder (not its subfolders) into one library.
function(quelmo_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    quelmo_warnings(${name})
    quelmo_fuzz_coverage(${name})
    quelmo_unity(${name})
    quelmo_pch(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quelmo_tests(<prefix> [SHARDS n] [CONCURRENT_SHARDS n] DEPS target...)
# One executable per test folder: <prefix>_tests from the *_test.cpp files, and
# <prefix>_concurrent_tests from the *_concurrent_test.cpp files (the set the
# ThreadSanitizer build runs). ctest runs each executable as one process, or as
# SHARDS (CONCURRENT_SHARDS) processes that split its cases between them
# (GoogleTest's sharding), named <prefix>/tests[.i] and <prefix>/concurrent[.i]:
# a case never leans on what another left, so starting Qt, a keyring session and
# a broker once a process is enough. With QUELMO_TEST_EACH_CASE ctest lists each
# case as <prefix>/<Suite>.<Case> and runs it in a process of its own instead.
option(QUELMO_TEST_EACH_CASE "ctest runs each GoogleTest case in a process of its own" OFF)
include(GoogleTest)
function(quelmo_tests prefix)
  cmake_parse_arguments(ARG "" "SHARDS;CONCURRENT_SHARDS" "DEPS" ${ARGN})
  file(GLOB all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(plain)
  set(concurrent)
  foreach(src IN LISTS all_tests)
    if(src MATCHES "_concurrent_test\\.cpp$")
      list(APPEND concurrent ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  foreach(kind IN ITEMS plain concurrent)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "concurrent")
      set(exe ${prefix}_concurrent_tests)
    else()
      set(exe ${prefix}_tests)
    endif()
    add_executable(${exe} ${${kind}})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} quelmo_test_main)
    quelmo_warnings(${exe})
    quelmo_unity(${exe})
    if(kind STREQUAL "plain")
      quelmo_unrun(${exe})
    endif()
    # One label each: a list would be split into separate properties on its
    # way through gtest_discover_tests.
    set(label ${prefix})
    if(kind STREQUAL "concurrent")
      set(label concurrent)
      add_dependencies(concurrent_tests ${exe})
    endif()
    if(QUELMO_TEST_EACH_CASE)
      gtest_discover_tests(${exe}
        TEST_PREFIX "${prefix}/"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 300 LABELS ${label})
      continue()
    endif()
    if(kind STREQUAL "concurrent")
      set(name ${prefix}/concurrent)
      set(shards ${ARG_CONCURRENT_SHARDS})
    else()
      set(name ${prefix}/tests)
      set(shards ${ARG_SHARDS})
    endif()
    if(NOT shards)
      set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      set(test ${name})
      if(shards GREATER 1)
        set(test ${name}.${index})
      endif()
      add_test(NAME ${test} COMMAND ${exe})
      set_tests_properties(${test} PROPERTIES TIMEOUT 1800 LABELS ${label}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endforeach()
endfunction()

# quelmo_benchmarks([SOURCES file...] DEPS target...): one executable per
# source (default: per .cpp of the folder).
function(quelmo_benchmarks)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(benches ${ARG_SOURCES})
  else()
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
    quelmo_warnings(bench_${stem})
    quelmo_unrun(bench_${stem})
    add_dependencies(benchmarks bench_${stem})
  endforeach()
endfunction()

# quelmo_fuzzers([SOURCES file...] DEPS target...): one libFuzzer executable
# per source (default: per .cpp of the folder).
function(quelmo_fuzzers)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(fuzzers ${ARG_SOURCES})
  else()
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(src IN LISTS fuzzers)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(fuzz_${stem} ${src})
    target_link_libraries(fuzz_${stem} PRIVATE ${ARG_DEPS})
    target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    quelmo_warnings(fuzz_${stem})
  endforeach()
endfunction()
