# Runs at install time (see Install.cmake): files of bin/ go to the private program folder,
# folders of bin/ to the data folder, and links are made for the tools and the commands.
# Links are relative, so the tree may be moved (DESTDIR, packaging).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}${prefix}")
if(NOT IS_ABSOLUTE "${prefix}")
    message(FATAL_ERROR "The installation prefix must be an absolute path: ${prefix}")
endif()

file(GLOB entries LIST_DIRECTORIES true "${vellora_bin}/*")
set(data_folders)
foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    if(name STREQUAL "Exam")
        # The reports folder of a program run from the build tree holds that run's score
        # files; the installation ships only the demo databases (data/examdb) there.
        continue()
    endif()
    if(IS_DIRECTORY "${entry}")
        file(INSTALL "${entry}" DESTINATION "${prefix}/${vellora_data_dir}" USE_SOURCE_PERMISSIONS)
        list(APPEND data_folders "${name}")
    else()
        file(INSTALL "${entry}" DESTINATION "${prefix}/${vellora_private_dir}" USE_SOURCE_PERMISSIONS)
        file(READ "${entry}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            # A built file also searches the build tree's bin/ for the project's libraries;
            # installed, it looks beside itself only, never into a folder of the build machine.
            file(RPATH_SET FILE "${root}/${vellora_private_dir}/${name}" NEW_RPATH "$ORIGIN")
        endif()
        # `cmake --install --strip` and the package: program files without debugging symbols.
        if(CMAKE_INSTALL_DO_STRIP AND vellora_strip AND magic STREQUAL "7f454c46")
            execute_process(COMMAND "${vellora_strip}" --strip-unneeded "${root}/${vellora_private_dir}/${name}"
                            RESULT_VARIABLE stripped)
            if(NOT stripped EQUAL 0)
                message(FATAL_ERROR "Cannot strip ${root}/${vellora_private_dir}/${name}")
            endif()
        endif()
    endif()
endforeach()

function(vellora_relative_link link target_path)
    get_filename_component(link_dir "${link}" DIRECTORY)
    file(RELATIVE_PATH relative "${link_dir}" "${target_path}")
    file(MAKE_DIRECTORY "${link_dir}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${relative}" "${link}" SYMBOLIC)
    message(STATUS "Link: ${link} -> ${relative}")
endfunction()

foreach(name IN LISTS data_folders)
    vellora_relative_link("${root}/${vellora_private_dir}/${name}" "${root}/${vellora_data_dir}/${name}")
endforeach()
foreach(command IN LISTS vellora_commands)
    if(EXISTS "${vellora_bin}/${command}")
        vellora_relative_link("${root}/${vellora_bindir}/${command}" "${root}/${vellora_private_dir}/${command}")
    endif()
endforeach()
