# cmake -DPROGRAM=path -P StartLibraries.cmake
# Fails when the program, or a library it links, needs a library that the program only
# loads on first use: the chart library and print support (their modules), the sound
# library (the first sound) and the network library (nothing uses it). Each would
# otherwise be loaded, and relocated, at every start.
if(NOT PROGRAM OR NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR "No program to check: '${PROGRAM}'")
endif()
find_program(READELF readelf REQUIRED)
find_program(LDD ldd REQUIRED)

# The program's own entries, and every library loaded with it.
execute_process(COMMAND ${READELF} -d "${PROGRAM}" OUTPUT_VARIABLE direct RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "readelf cannot read ${PROGRAM}")
endif()
execute_process(COMMAND ${LDD} "${PROGRAM}" OUTPUT_VARIABLE loaded RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ldd cannot list the libraries of ${PROGRAM}")
endif()
# A list that lacks what the program surely needs was not read right.
if(NOT direct MATCHES "NEEDED[^\n]*libQt6Widgets" OR NOT loaded MATCHES "libQt6Core")
    message(FATAL_ERROR "Unexpected library lists of ${PROGRAM}:\n${direct}\n${loaded}")
endif()

set(deferred libQt6Charts libQt6PrintSupport libQt6OpenGLWidgets libQt6Network libSDL2)
set(found)
foreach(library IN LISTS deferred)
    if(loaded MATCHES "${library}[-.]")
        list(APPEND found ${library})
    endif()
endforeach()
if(found)
    message(FATAL_ERROR "${PROGRAM} loads at start what it should load on first use: ${found}\n${loaded}")
endif()
message(STATUS "${PROGRAM}: none of ${deferred} loaded at start")
