# Installation under a prefix (cmake --install, the Debian package), in the Linux file-system
# layout:
#   PREFIX/lib/vellora/    the program, its libraries and modules and the tools, side by side
#                          as built in bin/ (the program loads them from its own folder)
#   PREFIX/share/vellora/  the shipped data folders of bin/ (SPKTAB/, Subject/, Doc/, ...),
#                          also linked from lib/vellora/ so the tools find them beside them
#   PREFIX/bin/            links to the commands
#   PREFIX/share/applications, icons/hicolor/scalable/apps, metainfo: desktop entry, icon,
#                          AppStream metadata
# The program finds out that it is installed from where it lives (app/shell/InstallLayout)
# and then works in a per-user folder. The staged one-folder layout is the component
# "stage" (cmake/Stage.cmake), which a full installation leaves out.
include(GNUInstallDirs)
set(VELLORA_INSTALL_PRIVATE_DIR "lib/vellora" CACHE STRING
    "Folder below the prefix for the program, its libraries and modules")
set(VELLORA_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATAROOTDIR}/vellora" CACHE STRING
    "Folder below the prefix for the shipped data")
# Commands linked into PREFIX/bin when they were built; the data builders stay private.
set(VELLORA_COMMANDS vellora mvreg mvregsvr mvdisp vellora-topic vellora-examdb tvsay)

# What bin/ holds is only known once everything is built, so it is sorted at install time.
install(CODE "
set(vellora_bin \"${CMAKE_BINARY_DIR}/bin\")
set(vellora_private_dir \"${VELLORA_INSTALL_PRIVATE_DIR}\")
set(vellora_data_dir \"${VELLORA_INSTALL_DATA_DIR}\")
set(vellora_bindir \"${CMAKE_INSTALL_BINDIR}\")
set(vellora_commands \"${VELLORA_COMMANDS}\")
set(vellora_strip \"${CMAKE_STRIP}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallTree.cmake)

set(vellora_desktop_dir ${PROJECT_SOURCE_DIR}/data/desktop)
install(FILES ${vellora_desktop_dir}/org.morvane.Vellora.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${vellora_desktop_dir}/org.morvane.Vellora.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${vellora_desktop_dir}/org.morvane.Vellora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
