# quindle_build_in_batches(TARGET)
# Compiles a target's sources in batches of QUINDLE_UNITY_BATCH files, so
# that the standard, boost and GoogleTest headers are parsed once a batch
# instead of once a file. Each source must therefore compile next to the
# others of its folder: no clashing names in anonymous namespaces.
function(quindle_build_in_batches target)
  if(QUINDLE_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${QUINDLE_UNITY_BATCH})
  endif()
endfunction()

# quindle_library(NAME folder... [DEPENDS lib...] [PACKAGES lib...])
# Builds one static library from every .cpp file of the given folders
# (not recursive), so that adding a file needs no edit here.
function(quindle_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPENDS;PACKAGES" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    quindle_build_in_batches(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_PACKAGES})
  else()
    # A folder whose code is still only headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_PACKAGES})
  endif()
endfunction()

# quindle_test(NAME folder... LIBS lib... [PEERS])
# One GoogleTest executable per test folder; after each link its suites are
# registered with CTest one by one, so that CTest can run them in parallel.
# PEERS labels every suite "peers": some of its cases need the servers that
# scripts/test-peers starts (ctest -L peers runs them all).
function(quindle_test name)
  cmake_parse_arguments(ARG "PEERS" "" "FOLDERS;LIBS" ${ARGN})
  set(labels "")
  if(ARG_PEERS)
    set(labels peers)
  endif()
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  quindle_build_in_batches(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
            -D CTEST_FILE=${ctest_file} -D TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data
            -D TEST_LAUNCHER=${QUINDLE_TEST_LAUNCHER} -D TEST_LABELS=${labels}
            -P ${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake
    BYPRODUCTS ${ctest_file} VERBATIM)
  # Until the first link has listed the suites, CTest reports the
  # executable as not built instead of running nothing.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE ${include_file}
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
