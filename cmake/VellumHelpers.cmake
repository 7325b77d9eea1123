# Shared helpers for the Vellum build.

include(GNUInstallDirs)

function(vm_add_subdirectory_if_exists dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every listed subdirectory that has a CMakeLists.txt.
function(vm_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    vm_add_subdirectory_if_exists(${dir})
  endforeach()
endfunction()

# Compile settings every Vellum target shares. Library and platform code build with
# QT_NO_CAST_FROM_ASCII so that every user-visible text visibly comes from Vm3Const or an
# explicit QStringLiteral.
function(vm_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                               QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# Headers are included by their path from the repository root ("platform/core/Font.h",
# "library/VmExpr/VmExpr.h"), so that no bare name of ours can collide with one of a program
# that embeds Vellum. The root is every library's public include directory in the build tree,
# include/vellum once installed; tools/check-includes.sh keeps the sources to the rule.
function(vm_root_includes target)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vellum>)
endfunction()

# A library of the installed package: Vellum::<target>, under the same name for a project that
# adds this tree with add_subdirectory as for one that uses find_package(Vellum). The library
# and its public headers (not the *_p.h ones) install under the module's path from the root.
function(vm_install_module target)
  add_library(Vellum::${target} ALIAS ${target})
  install(TARGETS ${target} EXPORT VellumTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  get_target_property(sources ${target} SOURCES)
  set(headers)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$" AND NOT source MATCHES "_p\\.h$")
      list(APPEND headers ${source})
    endif()
  endforeach()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellum/${rel})
endfunction()

# Refuses QtWidgets in a target that must stay free of windows (engine, controls,
# expressions, page store). Checked at configure time from the target's link libraries.
function(vm_forbid_widgets target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "Widgets|PrintSupport")
      message(FATAL_ERROR "${target} must not link ${lib}: only window modules may use QtWidgets")
    endif()
  endforeach()
endfunction()

# Refuses QtGui, and everything built on it, in a target that must run on QtCore alone
# (components, datasets, expressions, the page store). The whole link closure counts, not only
# the target's own list: a dependency that starts linking QtGui later breaks the promise as
# much. Checked at the end of configuration, once every target's links are known.
function(vm_require_qtcore_only target)
  # A deferred call's arguments are read when it runs: EVAL puts the name itself in.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _vm_check_qtcore_only [[${target}]])")
endfunction()

function(_vm_check_qtcore_only target)
  get_target_property(own ${target} LINK_LIBRARIES)
  set(pending)
  foreach(lib IN LISTS own)
    list(APPEND pending "${lib}|${target}")
  endforeach()
  set(seen)
  while(pending)
    list(POP_FRONT pending entry)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 lib)
    list(GET entry 1 chain)
    # $<LINK_ONLY:x>, $<TARGET_NAME_IF_EXISTS:x>: the name inside is what gets linked.
    while(lib MATCHES "^\\$<[A-Z_]+:(.*)>$")
      set(lib "${CMAKE_MATCH_1}")
    endwhile()
    if(lib STREQUAL "" OR lib MATCHES "\\$<" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${lib}")
    if(lib MATCHES "^Qt6?::Gui|Qt6Gui")
      message(FATAL_ERROR "${target} must depend on QtCore only, but links ${lib} (${chain} -> ${lib})")
    endif()
    if(TARGET ${lib})
      get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS next)
        list(APPEND pending "${dep}|${chain} -> ${lib}")
      endforeach()
    endif()
  endwhile()
endfunction()

# vm_add_gtest(name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One executable per topic, registered with CTest as one test (gtest runs its cases).
function(vm_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/TestEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELLUM_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELLUM_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELLUM_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELLUM_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
