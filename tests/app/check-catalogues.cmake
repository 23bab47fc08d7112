# Runs lupdate over the translated sources into copies of the catalogues, as the
# update_translations target would, and fails on any entry that is not finished: a text new in
# the sources (unfinished), one translated but not marked done, or one the sources no longer
# have (vanished or obsolete). The committed catalogues are left as they are.
#   cmake -DLUPDATE=... -DSOURCE_LIST=... -DTS_FILES=a.ts;b.ts -P this
# The copies go to a folder of this run's own in the temporary folder: the suites run once as
# root and once as an unprivileged user, and neither may trip over the other's files.
if(NOT "$ENV{TMPDIR}" STREQUAL "")
    set(temporary "$ENV{TMPDIR}")
else()
    set(temporary /tmp)
endif()
string(RANDOM LENGTH 12 run)
set(WORK_DIR "${temporary}/startclock-catalogues-${run}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(copies)
foreach(ts IN LISTS TS_FILES)
    get_filename_component(name "${ts}" NAME)
    file(COPY_FILE "${ts}" "${WORK_DIR}/${name}")
    list(APPEND copies "${WORK_DIR}/${name}")
endforeach()
# The same options as the build's update_translations, but without dropping what has gone:
# that would hide a vanished entry from this check.
execute_process(
    COMMAND "${LUPDATE}" -locations none -no-ui-lines "@${SOURCE_LIST}" -ts ${copies}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${WORK_DIR}")
    message(FATAL_ERROR "lupdate failed (${result}):\n${output}")
endif()
set(problems 0)
foreach(copy IN LISTS copies)
    file(READ "${copy}" text)
    get_filename_component(name "${copy}" NAME)
    string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation type=\"(unfinished|vanished|obsolete)\""
        bad "${text}")
    foreach(entry IN LISTS bad)
        string(REGEX REPLACE "<source>([^<]*)</source>.*type=\"([a-z]+)\"" "\\2: \\1" entry
            "${entry}")
        message("${name}: ${entry}")
        math(EXPR problems "${problems} + 1")
    endforeach()
    # An empty translation marked finished would show nothing at all.
    string(REGEX MATCHALL "<translation></translation>" empty "${text}")
    list(LENGTH empty empties)
    if(empties GREATER 0)
        message("${name}: ${empties} empty translation(s)")
        math(EXPR problems "${problems} + ${empties}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(problems GREATER 0)
    message(FATAL_ERROR "${problems} catalogue entr(y/ies) to finish: run the build's "
        "update_translations target and translate what it marks unfinished")
endif()
message("catalogues complete: ${TS_FILES}")
