# cmake -DDATABASE=compile_commands.json -DCOMPILER=x86_64-w64-mingw32-g++-posix -DOUTPUT=FILE
#       -P scripts/windows-commands.cmake
# Writes one shell command per source of the compile database: the same include paths and
# definitions, given to the MinGW-w64 compiler for a syntax check. Flags of the native compiler's
# own (position-independent code, sanitizers, dependency files) are left out; so are the
# output and the object file, since nothing is compiled to code, and the resources compiled to
# data (.rcc). EXTRA: flags added to every command (include folders of headers that are the same
# on every system).
file(READ "${DATABASE}" database)
string(JSON count LENGTH "${database}")
set(lines "")
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON directory GET "${database}" ${i} directory)
        string(JSON command GET "${database}" ${i} command)
        string(JSON source GET "${database}" ${i} file)
        if(source MATCHES "/\\.rcc/")
            continue()
        endif()
        separate_arguments(arguments UNIX_COMMAND "${command}")
        list(POP_FRONT arguments) # the native compiler
        set(kept " ${EXTRA}")
        set(skip_next OFF)
        foreach(argument IN LISTS arguments)
            if(skip_next)
                set(skip_next OFF)
            elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
                set(skip_next ON)
            elseif(argument MATCHES "^-(c|MD|MMD|fPIC|fPIE|fsanitize.*|fno-omit-frame-pointer)$")
            elseif(argument STREQUAL source)
            else()
                string(REPLACE "'" "'\\''" argument "${argument}")
                string(APPEND kept " '${argument}'")
            endif()
        endforeach()
        string(REPLACE "'" "'\\''" quoted_source "${source}")
        string(APPEND lines "cd '${directory}' && ${COMPILER} -fsyntax-only${kept} '${quoted_source}'\n")
    endforeach()
endif()
file(WRITE "${OUTPUT}" "${lines}")
