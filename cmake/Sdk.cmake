# The framework as an SDK for other games: `cmake --install <build> --component sdk` lays out
#   include/zentrik/<engine|platform|framework>/...   public headers (no *Internal.h)
#   lib/libzk_*.a                                      the libraries
#   lib/cmake/Zentrik/                                 ZentrikConfig.cmake, its version file
#   share/zentrik/                                     the framework's own content
# so that another tree builds with
#   find_package(Zentrik CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Zentrik::framework)
# Each library is Zentrik::<name without zk_>. Optional engine modules are targets of their
# own: Zentrik::rope (with Zentrik::physics), Zentrik::video, Zentrik::desktop.
include(CMakePackageConfigHelpers)

set(ZK_SDK_TARGETS zk_engine zk_sdl zk_physics zk_rope zk_render zk_ui zk_audio zk_video zk_desktop zk_platform
  zk_framework)
set(ZK_SDK_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/zentrik")
set(ZK_SDK_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Zentrik")
set(ZK_SDK_CONTENTDIR "${CMAKE_INSTALL_DATADIR}/zentrik")

foreach(t ${ZK_SDK_TARGETS})
  string(REGEX REPLACE "^zk_" "" short "${t}")
  set_target_properties(${t} PROPERTIES EXPORT_NAME "${short}")
  add_library(Zentrik::${short} ALIAS ${t})
  get_target_property(dirs ${t} ZK_HEADER_DIRS)
  foreach(d ${dirs})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${d}/*.h")
    foreach(h ${headers})
      # Hooks meant only for the engine's own modules stay out.
      if(h MATCHES "Internal\\.h$")
        continue()
      endif()
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${h}")
      get_filename_component(reldir "${rel}" DIRECTORY)
      install(FILES "${h}" DESTINATION "${ZK_SDK_INCLUDEDIR}/${reldir}" COMPONENT sdk)
    endforeach()
  endforeach()
endforeach()

# The engine's one registration call sits beside its modules' folders.
install(FILES "${CMAKE_SOURCE_DIR}/engine/EngineTypes.h" DESTINATION "${ZK_SDK_INCLUDEDIR}/engine" COMPONENT sdk)

install(TARGETS ${ZK_SDK_TARGETS} EXPORT ZentrikTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT sdk
  INCLUDES DESTINATION "${ZK_SDK_INCLUDEDIR}")
install(EXPORT ZentrikTargets NAMESPACE Zentrik:: DESTINATION "${ZK_SDK_CMAKEDIR}" COMPONENT sdk)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/ZentrikConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/sdk/ZentrikConfig.cmake" INSTALL_DESTINATION "${ZK_SDK_CMAKEDIR}"
  PATH_VARS ZK_SDK_CONTENTDIR)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/sdk/ZentrikConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/sdk/ZentrikConfig.cmake" "${CMAKE_BINARY_DIR}/sdk/ZentrikConfigVersion.cmake"
  DESTINATION "${ZK_SDK_CMAKEDIR}" COMPONENT sdk)
