# Fuzz targets: fuzz/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput.
#
# Every build makes fuzz_replay_<name>, the target with a small main that
# feeds it each file of fuzz/corpus/<name>, and registers it as a test, so
# the corpora are replayed in the normal and in the sanitizer pass.
#
# With KALDORNS_FUZZ=ON (clang only; `make fuzz` configures such a build)
# the libraries get libFuzzer's coverage instrumentation and each target is
# also built as fuzz_<name> with -fsanitize=fuzzer,address,undefined.
# (KALDORNS_FUZZ is declared in CMakeLists.txt, before the test support.)

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
set(fuzz_links prog_kaldorns prog_kaldinst prog_kaldunin prog_kaldrset prog_twverse ${KALDORNS_ALL_LIBS} kal_test_support)

if(KALDORNS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KALDORNS_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Coverage for everything the targets reach.
  get_property(all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${all_targets})
    get_target_property(kind ${t} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY" OR kind STREQUAL "EXECUTABLE")
      target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link ${fuzz_sanitizers})
      target_link_options(${t} PRIVATE ${fuzz_sanitizers})
    endif()
  endforeach()
  add_custom_target(fuzz_all)
endif()

foreach(src ${fuzz_sources})
  get_filename_component(base ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${base})
  add_executable(fuzz_replay_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_include_directories(fuzz_replay_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/common)
  target_link_libraries(fuzz_replay_${name} PRIVATE ${fuzz_links})
  if(KALDORNS_FUZZ)
    target_compile_options(fuzz_replay_${name} PRIVATE ${fuzz_sanitizers})
    target_link_options(fuzz_replay_${name} PRIVATE ${fuzz_sanitizers})
  endif()
  if(KALDORNS_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    add_test(NAME fuzz_${name} COMMAND fuzz_replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 600)
  endif()
  if(KALDORNS_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/common)
    target_link_libraries(fuzz_${name} PRIVATE ${fuzz_links})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    add_dependencies(fuzz_all fuzz_${name})
  endif()
endforeach()

# Writes the seed corpora (run by hand; the corpora are kept in the tree).
add_executable(fuzz_make_seeds ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_include_directories(fuzz_make_seeds PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/common)
target_link_libraries(fuzz_make_seeds PRIVATE ${fuzz_links})
if(KALDORNS_FUZZ)
  target_compile_options(fuzz_make_seeds PRIVATE ${fuzz_sanitizers})
  target_link_options(fuzz_make_seeds PRIVATE ${fuzz_sanitizers})
endif()
