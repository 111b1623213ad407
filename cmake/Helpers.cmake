# vellora_add_test(NAME SOURCES... [LIBS ...] [LABELS ...])
# One GoogleTest executable; its tests are registered with CTest one by one.
# Tests run in their own build folder, outside the staged program folder.
include(GoogleTest)
function(vellora_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin
                                             BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE VELLORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                               VELLORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Every property value must be one list element: a value holding ";" (or an empty one)
    # would be split (or dropped) on its way to set_tests_properties and shift the pairs
    # after it, leaving every test without its environment and labels. So the history
    # variable goes through ENVIRONMENT_MODIFICATION, and LABELS only when there are labels.
    # The practice history of every test program goes into the build folder, never the user's.
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION
                   "VELLORA_HISTORY=set:${CMAKE_BINARY_DIR}/test-history/${name}.sqlite")
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    # `logic-tests` builds just the pure-logic tests (and what they run), for the
    # sanitizer build of scripts/test.sh.
    if("logic" IN_LIST ARG_LABELS)
        if(NOT TARGET logic-tests)
            add_custom_target(logic-tests)
        endif()
        add_dependencies(logic-tests ${name})
    endif()
endfunction()

# vellora_add_benchmark(NAME SOURCES... [LIBS ...]): Google Benchmark executable in bench-bin/.
function(vellora_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin
                                             BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBS})
endfunction()

# Subfolders that hold a CMakeLists.txt, so each area adds its own without touching the parent.
function(vellora_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
