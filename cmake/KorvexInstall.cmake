# `cmake --install <build> --prefix <dir>` lays out the suite as a person runs it,
# in one folder that can be moved: <dir>/lib/korvex holds korvex-host, the two
# add-ons with their resources and library folders, both copies of the common
# library with the plug-in check program beside them, the platform layer, the
# host libraries, the sample project (in sample/, a folder of its own: the web API
# writes beside the open project) and the bridge stand-in; <dir>/bin/korvex-host
# links to the program. Every RUNPATH is $ORIGIN, so the objects find each other
# wherever the folder lies, and korvex-host loads the add-ons of its own folder.
set(KORVEX_INSTALL_DIR lib/korvex)
set(KORVEX_INSTALLED_TARGETS korvex-host korvex_bridge_standin KorvexTools KorvexBase
  Korvex_Common Korvex_Common_Base korvex_plugin_check Korvex_Platform Korvex_HostLibs)
set_target_properties(${KORVEX_INSTALLED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${KORVEX_INSTALLED_TARGETS}
  RUNTIME DESTINATION ${KORVEX_INSTALL_DIR}
  LIBRARY DESTINATION ${KORVEX_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/host/sample/SampleProject.json DESTINATION ${KORVEX_INSTALL_DIR}/sample)
install(FILES ${PROJECT_SOURCE_DIR}/tools/resources/Graphics/korvex_icon.png DESTINATION ${KORVEX_INSTALL_DIR}/Graphics)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/base/resources/ETICS DESTINATION ${KORVEX_INSTALL_DIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${KORVEX_INSTALL_DIR}/korvex-host \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/korvex-host\" SYMBOLIC)")
