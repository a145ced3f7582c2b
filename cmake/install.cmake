# The installed layout, what an outsider builds against:
#
#   include/aviplug/           the public headers
#   lib/libaviplug.so          the plug-in (RUNPATH $ORIGIN: the host library beside it)
#   lib/libaviplug-host.so.N   the reference host library, versioned soname
#   lib/libaviplug-inspect.so  the inspection library (RUNPATH $ORIGIN: the plug-in and
#                              the host library beside it), its C interface aviplug/inspect.h
#   lib/cmake/aviplug/         find_package(aviplug): aviplug::plugin, aviplug::host,
#                              aviplug::inspect, aviplug::headers, and a version file
#   lib/pkgconfig/             aviplug.pc (the plug-in) and aviplug-host.pc
#   bin/aviplug                the tool (RUNPATH $ORIGIN and $ORIGIN/../lib)
#   share/man/man1/aviplug.1   its manual page
#
# lib/ and bin/ are GNUInstallDirs' choices; every path inside the installed
# files is relative to the prefix, so the prefix can be moved or copied.
include(CMakePackageConfigHelpers)

# Everything the rules below install, built: scripts/run builds this, so
# that `cmake --install` of its folder finds every file.
add_custom_target(aviplug-installable)
add_dependencies(aviplug-installable aviplug aviplug-host aviplug-inspect aviplug-tool aviplug-man)

set(AVIPLUG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/aviplug)

set_target_properties(aviplug-headers PROPERTIES EXPORT_NAME headers)
# The plug-in finds the host library beside it; the inspection library both.
set_target_properties(aviplug aviplug-inspect PROPERTIES INSTALL_RPATH "\$ORIGIN")
# The installed targets carry their installed RUNPATH in the build folder
# too, where it finds the same neighbours. Otherwise CMake pads the build
# RUNPATH with empty entries, to make room for editing it at install, and an
# empty entry makes the loader look for every library in the current
# directory first.
set_target_properties(aviplug aviplug-host aviplug-inspect aviplug-tool PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS aviplug-headers aviplug aviplug-host aviplug-inspect
  EXPORT aviplugTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
)
install(TARGETS aviplug-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/aviplug
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h"
)
# The manual page is printed by the tool from its own help (tools/aviplug).
install(FILES ${CMAKE_BINARY_DIR}/man/aviplug.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(EXPORT aviplugTargets NAMESPACE aviplug:: DESTINATION ${AVIPLUG_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/aviplugConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/aviplugConfig.cmake
  INSTALL_DESTINATION ${AVIPLUG_CMAKE_DIR}
)
# A host built for another word size than the library does not match: the
# version file checks the pointer size as well as the version. The 32-bit
# build adds -m32 after CMake has measured the compiler, so it says so here.
function(aviplug_write_version_file)
  if(AVIPLUG_M32)
    set(CMAKE_SIZEOF_VOID_P 4)
  endif()
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/aviplugConfigVersion.cmake
    COMPATIBILITY SameMajorVersion
  )
endfunction()
aviplug_write_version_file()
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/aviplugConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/aviplugConfigVersion.cmake
  DESTINATION ${AVIPLUG_CMAKE_DIR}
)

# The pkg-config files find the prefix from where they lie (pcfiledir), so
# that `cmake --install --prefix P` and a moved prefix need no rewrite.
file(RELATIVE_PATH AVIPLUG_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" AVIPLUG_PC_TO_PREFIX "${AVIPLUG_PC_TO_PREFIX}")
foreach(_pc aviplug aviplug-host)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${_pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${_pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
