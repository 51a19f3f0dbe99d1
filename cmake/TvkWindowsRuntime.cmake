# The DLLs the Windows programs need, copied beside them into bin/ at build time, so that the
# build folder runs as it is installed: Qt's libraries, the plugins it loads from beside the
# program and its Russian texts, libmosquitto and OpenSSL's libraries, and MinGW's C and C++
# runtimes.
set(tvk_runtime_dir ${CMAKE_BINARY_DIR}/bin)

# MinGW's runtimes, where the compiler keeps them.
set(tvk_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "MinGW's ${dll} is not where the compiler says")
    endif()
    list(APPEND tvk_runtime_dlls ${found})
endforeach()

# libmosquitto's DLL and OpenSSL's, in the bin/ folders of the prefixes they were found in.
get_filename_component(tvk_mosquitto_prefix ${MOSQUITTO_INCLUDE_DIR} DIRECTORY)
foreach(dll libmosquitto.dll libssl-3-x64.dll libcrypto-3-x64.dll)
    string(MAKE_C_IDENTIFIER ${dll} variable)
    find_file(TVK_DLL_${variable} ${dll} HINTS ${tvk_mosquitto_prefix}/bin PATH_SUFFIXES bin
              REQUIRED NO_CACHE)
    list(APPEND tvk_runtime_dlls ${TVK_DLL_${variable}})
endforeach()

set(tvk_runtime_copies)
foreach(dll ${tvk_runtime_dlls})
    get_filename_component(name ${dll} NAME)
    list(APPEND tvk_runtime_copies ${tvk_runtime_dir}/${name})
    add_custom_command(OUTPUT ${tvk_runtime_dir}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${tvk_runtime_dir}/
                       DEPENDS ${dll} VERBATIM)
endforeach()

# Qt's libraries and plugins, from its imported targets.
set(tvk_qt_targets Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test)
set(tvk_qt_plugins platforms|Qt6::QWindowsIntegrationPlugin
                   platforms|Qt6::QOffscreenIntegrationPlugin
                   platforms|Qt6::QMinimalIntegrationPlugin
                   styles|Qt6::QWindowsVistaStylePlugin
                   imageformats|Qt6::QICOPlugin)
set(tvk_qt_commands)
foreach(target ${tvk_qt_targets})
    list(APPEND tvk_qt_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
         $<TARGET_FILE:${target}> ${tvk_runtime_dir}/)
endforeach()
foreach(plugin ${tvk_qt_plugins})
    string(REPLACE "|" ";" plugin ${plugin})
    list(GET plugin 0 folder)
    list(GET plugin 1 target)
    if(TARGET ${target})
        list(APPEND tvk_qt_commands COMMAND ${CMAKE_COMMAND} -E make_directory
             ${tvk_runtime_dir}/${folder} COMMAND ${CMAKE_COMMAND} -E copy_if_different
             $<TARGET_FILE:${target}> ${tvk_runtime_dir}/${folder}/)
    endif()
endforeach()
# Qt's own texts in Russian (its dialogs' buttons), from the host's Qt of the same version: a
# program looks for them in translations/ beside it, Qt's libraries being there.
find_file(TVK_QTBASE_RUSSIAN qtbase_ru.qm PATHS /usr/share/qt6/translations REQUIRED
          NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
list(APPEND tvk_qt_commands COMMAND ${CMAKE_COMMAND} -E make_directory
     ${tvk_runtime_dir}/translations COMMAND ${CMAKE_COMMAND} -E copy_if_different
     ${TVK_QTBASE_RUSSIAN} ${tvk_runtime_dir}/translations/)
add_custom_target(tvk_windows_runtime ALL ${tvk_qt_commands} DEPENDS ${tvk_runtime_copies}
                  COMMENT "Qt's libraries, plugins and texts beside the programs"
                  VERBATIM)

# The DLLs a program takes from beside it, for the installer and the zip.
set(TVK_WINDOWS_RUNTIME_DIR ${tvk_runtime_dir})
