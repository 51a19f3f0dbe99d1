# The data the programs share, laid out in the build folder as it is installed: a program built
# into build/<area>/ looks in <bindir>/../share/tvk, which is build/share/tvk, and finds the glyph
# table and the web console there from any working folder, as an installed one finds
# /usr/share/tvk. The files are copied at build time, again whenever their source changes.
set(TVK_BUILD_DATA_DIR ${CMAKE_BINARY_DIR}/share/tvk)

file(GLOB_RECURSE tvk_web_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/web
     ${PROJECT_SOURCE_DIR}/web/*)
set(tvk_data_copies "${PROJECT_SOURCE_DIR}/fonts/chartable.tvk|chartable.tvk")
foreach(file ${tvk_web_files})
    list(APPEND tvk_data_copies "${PROJECT_SOURCE_DIR}/web/${file}|web/${file}")
endforeach()

set(tvk_build_data)
foreach(copy ${tvk_data_copies})
    string(REPLACE "|" ";" copy ${copy})
    list(GET copy 0 source)
    list(GET copy 1 target)
    add_custom_command(
        OUTPUT ${TVK_BUILD_DATA_DIR}/${target}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${TVK_BUILD_DATA_DIR}/${target}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND tvk_build_data ${TVK_BUILD_DATA_DIR}/${target})
endforeach()
add_custom_target(tvk_build_data ALL DEPENDS ${tvk_build_data})

# Building one program alone (--target tvkd) brings its data too.
function(tvk_needs_build_data)
    foreach(program ${ARGN})
        if(TARGET ${program})
            add_dependencies(${program} tvk_build_data)
        endif()
    endforeach()
endfunction()
