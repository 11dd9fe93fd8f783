# Installs the build into a fresh PREFIX and fails naming every file a user's
# system looks for that is missing there.
#   BUILD_DIR, PREFIX, APP_ID, PROGRAMS (a list)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    share/ridarovi-manager/guide/index.html
    share/doc/ridarovi-manager/copyright
    share/doc/ridarovi-manager/changelog.Debian.gz)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(program ${PROGRAMS})
    list(APPEND expected bin/${program} share/man/man1/${program}.1.gz)
endforeach()
# Every page and picture the guide links to came along.
file(GLOB pages ${PREFIX}/share/ridarovi-manager/guide/*.html)
foreach(page ${pages})
    file(READ ${page} html)
    string(REGEX MATCHALL "(href|src)=\"[^\":#]+[\"#]" links "${html}")
    foreach(link ${links})
        string(REGEX REPLACE "^(href|src)=\"(.*).$" "\\2" target "${link}")
        list(APPEND expected share/ridarovi-manager/guide/${target})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES expected)

set(missing)
foreach(path ${expected})
    if(NOT EXISTS ${PREFIX}/${path})
        list(APPEND missing ${path})
    endif()
endforeach()
foreach(program ${PROGRAMS})
    if(EXISTS ${PREFIX}/bin/${program} AND NOT IS_DIRECTORY ${PREFIX}/bin/${program})
        file(READ ${PREFIX}/bin/${program} head LIMIT 4 HEX)
        if(NOT head STREQUAL "7f454c46")  # an ELF program, not a stray file
            list(APPEND missing "bin/${program} (not a program)")
        endif()
    endif()
endforeach()
if(missing)
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "missing below ${PREFIX}:\n  ${missing}")
endif()
list(LENGTH expected count)
message(STATUS "${count} files found below ${PREFIX}")
