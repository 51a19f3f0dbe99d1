# tvk_add_test(<target> [QTEST] [NAME <test name>])
# tvk_add_test(<test name> COMMAND <command> [<argument>...])
#
# Registers a test with CTest, labelled with its area (the name of the tests/ folder it is
# declared in) and run on Qt's offscreen platform, so that no test needs a display, in the C.UTF-8
# locale whatever the user's own (the windows speak Russian there, as the tests expect):
#   - a GoogleTest program: each of its cases becomes a test of its own;
#   - a QtTest program (QTEST): one test, named NAME or after the program;
#   - COMMAND: any other command, such as a script or a built program with arguments.
# When cross-compiled for Windows each GoogleTest program is one test, since listing its cases
# would start the emulator at build time; the tests run under Wine in a Russian user's locale (a
# Windows program takes its language from the system's settings, which Wine makes from LANG), and
# a QtTest program's log is shown through a file (tests/windows/qtest_under_wine.sh).
function(tvk_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QTEST" "NAME" "COMMAND")
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(environment QT_QPA_PLATFORM=offscreen)
    if(TVK_SANITIZE)
        # Qt and the system libraries keep memory until the end of the program on purpose.
        list(APPEND environment ASAN_OPTIONS=detect_leaks=0
             UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
    endif()

    set(locale "LANG=set:C.UTF-8;LC_ALL=unset:;LC_MESSAGES=unset:;LANGUAGE=unset:")
    if(CMAKE_CROSSCOMPILING)
        string(REPLACE "C.UTF-8" "ru_RU.UTF-8" locale "${locale}")
    endif()

    if(arg_COMMAND)
        add_test(NAME ${name} COMMAND ${arg_COMMAND})
        set(tests ${name})
    elseif(arg_QTEST OR CMAKE_CROSSCOMPILING)
        if(NOT arg_NAME)
            set(arg_NAME ${name})
        endif()
        if(arg_QTEST AND CMAKE_CROSSCOMPILING)
            add_test(NAME ${arg_NAME}
                     COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/qtest_under_wine.sh
                             ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
        else()
            add_test(NAME ${arg_NAME} COMMAND ${name})
        endif()
        set(tests ${arg_NAME})
    else()
        # gtest_discover_tests would pass each element of a list (the environment's variables)
        # as a word of its own, so that only the first variable would be set and the label lost:
        # the properties are set by a script CTest reads after the list of discovered cases.
        gtest_discover_tests(${name} TEST_LIST ${name}_cases DISCOVERY_TIMEOUT 60)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
        file(WRITE ${script}
             "if(${name}_cases)\n"
             "    set_tests_properties(\${${name}_cases} PROPERTIES\n"
             "        ENVIRONMENT [==[${environment}]==]\n"
             "        ENVIRONMENT_MODIFICATION [==[${locale}]==]\n"
             "        LABELS ${area})\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
        return()
    endif()
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}"
                         ENVIRONMENT_MODIFICATION "${locale}" LABELS ${area})
    if(CMAKE_CROSSCOMPILING)
        set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    endif()
endfunction()
