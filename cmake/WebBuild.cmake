# The browser build (emscripten): the libraries that find_package finds natively, as imported targets of the same
# names pointing at the copies scripts/build-web compiled for the web into GAME_WEB_PREFIX.

set(GAME_WEB_PREFIX "" CACHE PATH "Where scripts/build-web installed the libraries compiled for the web")
if(NOT IS_DIRECTORY "${GAME_WEB_PREFIX}/lib")
    message(FATAL_ERROR "GAME_WEB_PREFIX (${GAME_WEB_PREFIX}) holds no web libraries: build with scripts/build-web")
endif()

# The JSON library reports parse errors as exceptions, which the file wrapping it catches; emscripten turns
# exceptions off unless asked. Every file of ours gets the same setting, so the library's inline code is the same
# wherever it is compiled.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# libc++ 13 has only <experimental/coroutine> (platform/core/Coroutine.h picks it), and clang 14 warns at every
# coroutine that its support goes in LLVM 15. This toolchain is pinned to clang 14, so the warning says nothing.
add_compile_options(-Wno-deprecated-experimental-coroutine)

function(game_web_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
    add_library(${name} INTERFACE IMPORTED GLOBAL)
    set(files "")
    foreach(lib ${ARG_LIBS})
        set(file "${GAME_WEB_PREFIX}/lib/lib${lib}.a")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${file} is missing: build with scripts/build-web")
        endif()
        list(APPEND files "${file}")
    endforeach()
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${files}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}")
endfunction()

# Header-only libraries come from the machine's /usr/include, but that folder cannot be on the include path (its C
# library headers would shadow emscripten's): a folder of links to just those headers stands in for it.
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}/GL")
foreach(header glm nlohmann GL/glcorearb.h)
    if(NOT EXISTS "/usr/include/${header}")
        message(FATAL_ERROR "/usr/include/${header} is missing: run scripts/setup --web")
    endif()
    file(CREATE_LINK "/usr/include/${header}" "${host_headers}/${header}" SYMBOLIC)
endforeach()

game_web_library(SDL2::SDL2 LIBS SDL2 INCLUDES "${GAME_WEB_PREFIX}/include/SDL2")
game_web_library(SDL2_mixer::SDL2_mixer LIBS SDL2_mixer INCLUDES "${GAME_WEB_PREFIX}/include/SDL2")
target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE SDL2::SDL2)
game_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath
                 INCLUDES "${GAME_WEB_PREFIX}/include/bullet")
game_web_library(PkgConfig::STB LIBS stb INCLUDES "${GAME_WEB_PREFIX}/include")
game_web_library(SQLite::SQLite3 LIBS sqlite3 INCLUDES "${GAME_WEB_PREFIX}/include")
game_web_library(glm::glm INCLUDES "${host_headers}")
game_web_library(nlohmann_json::nlohmann_json INCLUDES "${host_headers}")
# Emscripten's own EGL and WebGL libraries; the GL entry points come through SDL_GL_GetProcAddress.
game_web_library(OpenGL::EGL INCLUDES "${host_headers}")
game_web_library(OpenGL::OpenGL INCLUDES "${host_headers}")

# The engine and game tests for node (scripts/build-web --unit-tests): tests/CMakeLists.txt as it is, with the
# googletest built for the web, and the machine's files reachable from the tests (content, test data, fonts).
option(GAME_WEB_UNIT_TESTS "Build the tests as wasm for node" OFF)
if(GAME_WEB_UNIT_TESTS)
    set(GTest_DIR "${GAME_WEB_PREFIX}/lib/cmake/GTest" CACHE PATH "googletest built for the web" FORCE)
    add_link_options(-sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
endif()
