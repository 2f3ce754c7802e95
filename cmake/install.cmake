# Where the game's files are found at run time, `cmake --install`, and the Debian package (cpack).
#
# The executable looks for its assets beside itself (assets/) and then in its data folder relative to
# itself (bin/../share/velmora), so no path of the building machine is kept in it: the build tree gets a
# link to the source's assets/ beside each executable that reads them, an installed game finds its own
# copy wherever its prefix is.
include(GNUInstallDirs)

set(VELMORA_DATA_DIR "${CMAKE_INSTALL_DATADIR}/velmora")
file(RELATIVE_PATH VELMORA_DATA_FROM_BIN "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${VELMORA_DATA_DIR}")
if(TARGET velmora_sdl)
  target_compile_definitions(velmora_sdl PRIVATE VELMORA_DATA_FROM_BIN="${VELMORA_DATA_FROM_BIN}")
endif()

# BINARY_DIR/assets -> the source's assets/ (a copy where links cannot be made).
function(velmora_link_assets dir)
  file(MAKE_DIRECTORY "${dir}")
  if(NOT EXISTS "${dir}/assets")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/assets" "${dir}/assets" SYMBOLIC COPY_ON_ERROR)
  endif()
endfunction()
velmora_link_assets("${CMAKE_BINARY_DIR}")

install(TARGETS velmora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY assets/sprites assets/sounds assets/fonts DESTINATION "${VELMORA_DATA_DIR}"
        PATTERN "icon_app.png" EXCLUDE)
install(FILES dist/linux/velmora.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES assets/sprites/icon_app.png DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
        RENAME velmora.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "VELMORA")
set(CPACK_PACKAGE_CONTACT "VELMORA developers <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait arcade driving game")
set(CPACK_PACKAGE_DESCRIPTION
    "Drive up an endless road through oncoming traffic, pick up multipliers, shields and rockets, and unlock cars.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # velmora_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the executable links (SDL2 and its image, mixer and font libraries, Box2D, the C++
# runtime) become the package's dependencies, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
