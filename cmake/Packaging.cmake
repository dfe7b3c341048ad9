# The Debian package "radiodesk" (`cpack -G DEB` in the build folder, or
# scripts/package). It carries what `cmake --install` puts into the install
# folder, where programs sit beside their libraries and data, plus links from
# where Debian looks: /usr/bin, the desktop entries and the pkg-config path.
# Included after every area so that the targets it looks for are known.

set(RADIODESK_PACKAGE_MAINTAINER "RadioDesk developers <radiodesk@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# A symbolic link in /<folder> to a file installed at <path> under the prefix.
# Only the package carries these: `cmake --install` keeps to its own folder.
function(radiodesk_package_link folder path)
  get_filename_component(name ${path} NAME)
  set(target ${CMAKE_INSTALL_PREFIX}/${path})
  cmake_path(NORMAL_PATH target)
  set(link ${CMAKE_BINARY_DIR}/package_links/${folder}/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package_links/${folder})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION /${folder} COMPONENT package_links EXCLUDE_FROM_ALL)
endfunction()

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(pkgconfig_folder usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
else()
  set(pkgconfig_folder usr/lib/pkgconfig)
endif()

# NAME.pc beside the header folder, written at install time so that it names
# the folder the files really land in (also with `cmake --install --prefix`).
function(radiodesk_install_pkgconfig target name description)
  if(NOT TARGET ${target})
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc)
  install(CODE "
    string(REGEX REPLACE \"/\\\\.$\" \"\" PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}/${RADIODESK_INSTALL_DIR}\")
    set(PC_NAME ${target})
    set(PC_DESCRIPTION \"${description}\")
    set(PC_VERSION ${PROJECT_VERSION})
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/library.pc.in\" \"${out}\" @ONLY)
    file(INSTALL \"${out}\" DESTINATION \"\${PC_PREFIX}/pkgconfig\")")
  radiodesk_package_link(${pkgconfig_folder} ${RADIODESK_INSTALL_DIR}/pkgconfig/${name}.pc)
endfunction()

radiodesk_install_pkgconfig(RadioCore radiocore "Wireless serial module library (QVWL_ functions)")
radiodesk_install_pkgconfig(LanSetup lansetup "Ethernet gateway search and configuration library (NX_ functions)")

if(TARGET radiodesk-cli)
  install(TARGETS radiodesk-cli RUNTIME DESTINATION ${RADIODESK_INSTALL_DIR})
endif()
foreach(program RadioDesk radiodesk-cli radiosim gatewaysim)
  if(TARGET ${program})
    radiodesk_package_link(usr/bin ${RADIODESK_INSTALL_DIR}/${program})
  endif()
endforeach()
if(TARGET RadioDesk)
  radiodesk_package_link(usr/share/applications share/applications/radiodesk.desktop)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME radiodesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RADIODESK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure and test wireless serial modules and Ethernet gateways")
set(CPACK_PACKAGE_DESCRIPTION
    "The RadioDesk program, the RadioCore and LanSetup libraries with their C headers\n"
    "and pkg-config files, and the radiosim and gatewaysim simulators, which stand in\n"
    "for modules and gateways when there is no hardware.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps names the Debian libraries the binaries link; the Qt platform
# plugins are loaded at run time, so it cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET RadioDesk)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
# One package of every component, the links included.
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
