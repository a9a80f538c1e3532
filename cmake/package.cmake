# The CMake package of the installed library: find_package(nsclient CONFIG)
# gives the imported target nsclient::nsclient (include dir, the library,
# omniORB). Included where the nsclient target is installed.
include(CMakePackageConfigHelpers)

set(NSCLIENT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nsclient)

install(EXPORT nsclientTargets NAMESPACE nsclient:: DESTINATION ${NSCLIENT_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/nsclientConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/nsclientConfig.cmake
                              INSTALL_DESTINATION ${NSCLIENT_CMAKE_DIR})
# 1.x accepts any request for 1.y with y not above x's minor version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/nsclientConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/nsclientConfig.cmake ${CMAKE_BINARY_DIR}/nsclientConfigVersion.cmake
        DESTINATION ${NSCLIENT_CMAKE_DIR})
