# Installation and packaging, in the folders of GNUInstallDirs.
#
# On Linux the program and its pictures stay together in lib/varcanza, since
# the program reads the pictures beside its own (resolved) file; bin/ holds
# relative links to the programs. `cpack -G DEB` in the build folder makes the
# Debian package.

if(APPLE)
    install(TARGETS varcanza BUNDLE DESTINATION .)
    install(TARGETS varcanza-render RUNTIME DESTINATION .)
    install(TARGETS varcanza-video varcanza-pictures varcanza-focus LIBRARY DESTINATION .)
elseif(WIN32)
    install(TARGETS varcanza varcanza-render RUNTIME DESTINATION .)
    install(TARGETS varcanza-video varcanza-pictures varcanza-focus LIBRARY DESTINATION .)
    install(FILES app/resources/images/01.jpg app/resources/images/02.jpg DESTINATION .)
else()
    set(program_dir ${CMAKE_INSTALL_LIBDIR}/varcanza)
    install(TARGETS varcanza varcanza-render RUNTIME DESTINATION ${program_dir})
    # The programs load their video, picture and focus modules from beside their own file.
    install(TARGETS varcanza-video varcanza-pictures varcanza-focus LIBRARY DESTINATION ${program_dir})
    install(FILES app/resources/images/01.jpg app/resources/images/02.jpg DESTINATION ${program_dir})

    set(links_dir ${CMAKE_BINARY_DIR}/install-links)
    file(MAKE_DIRECTORY ${links_dir})
    cmake_path(RELATIVE_PATH program_dir BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR} OUTPUT_VARIABLE from_bin)
    foreach(program varcanza varcanza-render)
        file(CREATE_LINK ${from_bin}/${program} ${links_dir}/${program} SYMBOLIC)
        install(FILES ${links_dir}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()

    set(share ${CMAKE_INSTALL_DATADIR})
    install(FILES ${VARCANZA_DATA_DIR}/${VARCANZA_APP_ID}.desktop DESTINATION ${share}/applications)
    install(FILES ${VARCANZA_DATA_DIR}/${VARCANZA_APP_ID}.metainfo.xml DESTINATION ${share}/metainfo)
    install(FILES ${VARCANZA_DATA_DIR}/${VARCANZA_APP_ID}.png DESTINATION ${share}/icons/hicolor/32x32/apps)
    install(FILES app/resources/images/LICENSE.md DESTINATION ${share}/doc/varcanza RENAME pictures.md)

    # The frei0r transitions where frei0r hosts look for them (lib/frei0r-1
    # under the prefix: /usr/lib/frei0r-1 for the package, whatever the
    # distribution's library folder), and their descriptions where Kdenlive
    # finds its compositions.
    install(TARGETS ${VARCANZA_FREI0R_PLUGINS} LIBRARY DESTINATION lib/frei0r-1)
    install(FILES ${VARCANZA_KDENLIVE_DESCRIPTIONS} DESTINATION ${share}/kdenlive/transitions)
endif()

set(CPACK_PACKAGE_NAME varcanza)
set(CPACK_PACKAGE_VENDOR Varcanza)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Varcanza maintainers <maintainers@varcanza.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture replaced by another through animated reveal effects")
set(CPACK_PACKAGE_DESCRIPTION
    "Varcanza shows how one picture can be replaced by another, pixel by pixel.\n"
    "Its window holds two photographs and plays a demonstration of seven runs\n"
    "of four reveal effects. The program speaks Italian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# Depends comes from dpkg-shlibdeps over the programs, their modules and the Qt plugins that
# they load at run time (decoding JPEG, and WebP, TIFF and the rest of
# qt6-image-formats-plugins; the X11 platform), which the programs do not link
# and CPack's own scan would miss; see debian_depends.cmake.in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Packages read at run time rather than linked: the face models the focus
# module loads (opencv-data), and the fonts that titles, captions and
# subtitles in Chinese, Japanese and Korean (fonts-noto-cjk) and emoji
# (fonts-noto-color-emoji) fall back to, a character at a time.
set(VARCANZA_DATA_PACKAGES opencv-data fonts-noto-cjk fonts-noto-color-emoji)
set(VARCANZA_RUNTIME_PLUGINS
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/imageformats/libqjpeg.so"
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/imageformats/libqwebp.so"
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/imageformats/libqtiff.so"
    "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so")
configure_file(cmake/debian_depends.cmake.in ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackDebianDepends-$<CONFIG>.cmake
    INPUT ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake.in)
if(CMAKE_CONFIGURATION_TYPES)
    list(GET CMAKE_CONFIGURATION_TYPES 0 default_config)
else()
    set(default_config "${CMAKE_BUILD_TYPE}")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY CONTENT [[
# Read by cpack before it packs.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(config "${CPACK_BUILD_CONFIG}")
    if(NOT config)
        set(config "@default_config@")
    endif()
    include("@CMAKE_BINARY_DIR@/CPackDebianDepends-${config}.cmake")
endif()
]])
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

if(NOT WIN32 AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
endif()
include(CPack)
