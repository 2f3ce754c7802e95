# The WebAssembly builds (configured by tools/web.sh with emcmake):
#   VELMORA_WEB_NODE=ON   the headless game for Node (tests: scenarios and autopilot, files through Node)
#   VELMORA_WEB_NODE=OFF  the page's game: SDL2 on a canvas, saves in IndexedDB, assets preloaded
option(VELMORA_WEB_NODE "Build the headless game for Node instead of the page" OFF)
set(VELMORA_WEB_ASSETS "${CMAKE_SOURCE_DIR}/assets" CACHE PATH "Asset folder packed into the page's data file")

# Emscripten's standard library lacks <coroutine> and the floating-point charconv functions.
include_directories(BEFORE "${CMAKE_SOURCE_DIR}/src/compat/web")
set(VELMORA_BENCH OFF CACHE BOOL "" FORCE)
set(VELMORA_TESTS OFF CACHE BOOL "" FORCE)
if(VELMORA_WEB_NODE)
  set(VELMORA_SDL OFF CACHE BOOL "" FORCE)
endif()
# No -fno-exceptions: Emscripten's default (a throw aborts, nothing is caught) lets the code that
# guards against a failed thread start compile unchanged.

# The static SDL add-ons export X::X-static only; the game links the plain names.
function(velmora_web_alias name)
  if(TARGET ${name}-static AND NOT TARGET ${name})
    add_library(${name} ALIAS ${name}-static)
  endif()
endfunction()
if(VELMORA_SDL)
  find_package(SDL2 REQUIRED)
  find_package(SDL2_ttf REQUIRED)
  find_package(SDL2_mixer REQUIRED)
  find_package(SDL2_image REQUIRED)
  foreach(t SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer SDL2_image::SDL2_image)
    velmora_web_alias(${t})
  endforeach()
endif()

function(velmora_web_targets)
  if(VELMORA_WEB_NODE)
    # Files are the machine's own (tests pass real paths); the process exits with the game's status.
    target_link_options(velmora PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                        -sENVIRONMENT=node -sTOTAL_STACK=4194304)
    find_package(GTest REQUIRED)
    add_executable(float_chars_test ${CMAKE_SOURCE_DIR}/tests/float_chars_test.cpp)
    target_include_directories(float_chars_test PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(float_chars_test PRIVATE GTest::gtest GTest::gtest_main)
    target_link_options(float_chars_test PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
                        -sENVIRONMENT=node)
  else()
    # SDL's audio code calls these JavaScript helpers; a '$' cannot pass through CMake's link line.
    file(WRITE "${CMAKE_BINARY_DIR}/web_library_funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
    target_link_options(velmora PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sTOTAL_STACK=4194304
        -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
        "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','ccall','UTF8ToString']"
        "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_library_funcs.json"
        -sINVOKE_RUN=0 "--preload-file=${VELMORA_WEB_ASSETS}@/assets"
        # The renderer needs no WebGL extension; enabling every one the browser has costs a long pause
        # on the page's first task.
        -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
        # The page makes its WebGL context ahead of the renderer (see Window::prepareContext).
        -sGL_PREINITIALIZED_CONTEXT=1)
    set_property(TARGET velmora APPEND PROPERTY LINK_DEPENDS "${VELMORA_WEB_ASSETS}")
  endif()
endfunction()
