# bc_module(<Module> [QT] [DEPS <targets>...])
# One static library per module, named bc_<Module>, from every .cpp below src/<Module>/.
# A module without sources becomes an interface library. Includes are written from src/.
function(bc_module name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(bc_${name} STATIC ${sources})
    target_include_directories(bc_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(bc_${name} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(bc_${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(bc_${name} INTERFACE)
    target_include_directories(bc_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(bc_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# bc_tests(<Module> [QT] [DEPS <targets>...])
# One test program per module, test_<Module>, from every .cpp in tests/<Module>/.
function(bc_tests name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()  # a module whose tests are not written yet
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} bc_test_support GTest::gmock GTest::gtest_main)
  if(ARG_QT)
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    BC_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(BRINDLECOVE_WHOLE_TESTS)
    # Every test of the program in one process, in a random order, in a temporary folder of its
    # own that must be left empty: state one test leaves for the next shows here.
    add_test(NAME test_${name}.whole
      COMMAND ${PROJECT_SOURCE_DIR}/tests/run_whole.sh $<TARGET_FILE:test_${name}>)
    set_tests_properties(test_${name}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
