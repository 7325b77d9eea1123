# The installed package: `cmake --install` puts the libraries, their public headers under
# include/vellum and a CMake package under lib/cmake/Vellum, so that another project's
# find_package(Vellum) gives Vellum::Vellum, Vellum::VmCtrls, ... with their include
# directories and dependencies, the same names add_subdirectory gives.

include(CMakePackageConfigHelpers)

set(VELLUM_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vellum)
if(TARGET vp_print)
  set(VELLUM_WITH_PRINT ON)
else()
  set(VELLUM_WITH_PRINT OFF)
endif()
if(TARGET vp_widgets)
  set(VELLUM_WITH_WIDGETS ON)
else()
  set(VELLUM_WITH_WIDGETS OFF)
endif()

install(EXPORT VellumTargets NAMESPACE Vellum:: DESTINATION ${VELLUM_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VellumConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VellumConfig.cmake INSTALL_DESTINATION ${VELLUM_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VellumConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VellumConfig.cmake ${PROJECT_BINARY_DIR}/VellumConfigVersion.cmake
  DESTINATION ${VELLUM_PACKAGE_DIR})
