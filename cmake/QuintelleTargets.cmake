# One static library per source folder; its headers are sources too, so that every Q_OBJECT
# header is found by the meta-object compiler as soon as it is added.
function(quintelle_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(cpp_sources ${ARG_SOURCES})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The library of one folder of src/, its sources globbed (RECURSE: with its subfolders).
function(quintelle_folder_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  endif()
  quintelle_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()
# Compiles target as test code: the build's test options (none in a Debug configuration), then
# the further options given.
function(quintelle_test_code target)
  foreach(option IN LISTS QUINTELLE_TEST_OPTIONS ARGN)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:${option}>)
  endforeach()
  set_target_properties(${target} PROPERTIES QUINTELLE_TEST_CODE ON)
endfunction()

# CTest entries prefix0 ... that run the GoogleTest program name as count processes sharing the
# tests that filter selects out (GoogleTest's sharding); a further argument: their timeout in s.
function(quintelle_test_shards name prefix filter count)
  math(EXPR last "${count} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${prefix}${shard} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${prefix}${shard} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${shard}")
    if(ARGN)
      set_tests_properties(${prefix}${shard} PROPERTIES TIMEOUT ${ARGN})
    endif()
  endforeach()
endfunction()

# One GoogleTest executable per test folder. CTest runs it as SHARDS processes that share its
# tests out: a process per test would start Qt a thousand times. APART suite count ...: each such
# test suite runs in count processes of its own, declared (and so started) before the others.
function(quintelle_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS;APART" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  quintelle_test_code(${name} ${QUINTELLE_TEST_PROGRAM_OPTIONS})
  set_target_properties(${name} PROPERTIES QUINTELLE_PRECOMPILED_FROM quintelle_precompiled_tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quintelle_testsupport GTest::gtest)
  # The screen the tests' windows are shown on (tests/support/test_main.cpp).
  target_compile_definitions(${name} PRIVATE
    QUINTELLE_TEST_SCREEN="${PROJECT_SOURCE_DIR}/tests/support/offscreen-screen.json")
  set(rest "*")
  if(ARG_APART)
    set(apart "")
    list(LENGTH ARG_APART length)
    math(EXPR last "${length} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET ARG_APART ${i} suite)
      list(GET ARG_APART ${j} count)
      # A share of a sweep runs some minutes; on a loaded machine more than the ten of build.sh's
      # default timeout (a sweep stops a session of its own that hangs).
      quintelle_test_shards(${name} ${name}/${suite}/ "*${suite}.*" ${count} 1800)
      # Started before the rest however CTest orders them (a fresh clone has no timings yet).
      math(EXPR lastShard "${count} - 1")
      foreach(shard RANGE ${lastShard})
        set_tests_properties(${name}/${suite}/${shard} PROPERTIES COST 1000)
      endforeach()
      list(APPEND apart "*${suite}.*")
    endforeach()
    list(JOIN apart ":" apart)
    set(rest "-${apart}")
  endif()
  quintelle_test_shards(${name} ${name}/ "${rest}" ${ARG_SHARDS})
endfunction()

# Compiles the text files `pattern` of src/`folder` into `target`: the generated source defines
# `function`(file name) in `namespace`, which answers a file's text (see EmbedTexts.cmake).
function(quintelle_embed_texts target folder pattern namespace function)
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB texts CONFIGURE_DEPENDS ${dir}/${pattern})
  string(MAKE_C_IDENTIFIER "${folder}" stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_texts.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DPATTERN=${pattern} -DNAMESPACE=${namespace}
            -DFUNCTION=${function} -DOUTPUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    DEPENDS ${texts} ${PROJECT_SOURCE_DIR}/cmake/EmbedTexts.cmake
    COMMENT "Compiling in the texts of src/${folder}" VERBATIM)
  set_source_files_properties(${out} PROPERTIES SKIP_AUTOMOC ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${out})
endfunction()
