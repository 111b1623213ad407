# Warnings are on for every target of ours and kept clean.
add_compile_options(
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
option(VELLORA_WERROR "Treat warnings as errors" ON)
if(VELLORA_WERROR)
    add_compile_options(-Werror)
endif()

# Rebuilds of the same sources (other build folders, other work trees) come from ccache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
