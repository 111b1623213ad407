# The staged program is one folder: bin/ of the build tree (program, libraries, modules,
# SPKTAB/, Subject/, Exam/, Doc/) copied as it is. Test and benchmark executables live
# outside bin/, so they are not staged. It is the install component "stage", left out of
# a full installation (cmake/Install.cmake): scripts/stage.sh installs just this component
# and adds the registry store.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION . USE_SOURCE_PERMISSIONS COMPONENT stage EXCLUDE_FROM_ALL)
