# Warnings and sanitizers live on an INTERFACE target that only our own
# targets link, so third-party headers and libraries are built as they are.
add_library(kit_options INTERFACE)
target_compile_options(kit_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
  -Wno-missing-field-initializers)
if(KIT_WERROR)
  target_compile_options(kit_options INTERFACE -Werror)
endif()
if(KIT_SANITIZE)
  target_compile_options(kit_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kit_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz preset builds with clang 16, which implements everything
# std::expected needs from libstdc++ 12 but still reports an older
# __cpp_concepts; the preset raises the macro so <expected> is usable.
if(KIT_FUZZ)
  target_compile_options(kit_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(kit_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(kit_options INTERFACE ${PROJECT_SOURCE_DIR})

# kit_library(<name> SOURCES ... [DEPS ...]): a static library of our own.
function(kit_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kit_options ${ARG_DEPS})
endfunction()

# kit_program(<name> SOURCES ... [DEPS ...]): one of the kit's programs, in bin/.
function(kit_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kit_options ${ARG_DEPS})
endfunction()

# kit_tests(<name> SOURCES ... [DEPS ...] [LABELS ...] [SERIAL] [TIMEOUT seconds]): a
# GoogleTest binary, registered with CTest; SERIAL tests run alone.
# Tests find fixtures and the built programs through paths fixed at build time.
function(kit_tests name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT KIT_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kit_options kit_test_support ${ARG_DEPS}
    GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  set(properties LABELS "${labels}")
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# kit_fuzzer(<name> SOURCES ... [DEPS ...]): a libFuzzer target, built by the fuzz preset only.
function(kit_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT KIT_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kit_options ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
