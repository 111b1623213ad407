# The staged program is one folder: bin/ of the build tree (program, libraries, modules,
# SPKTAB/, Subject/, Exam/, Doc/) copied as it is. Test and benchmark executables live
# outside bin/, so they are not staged. scripts/stage.sh adds the registry store.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION . USE_SOURCE_PERMISSIONS)
