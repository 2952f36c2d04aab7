# Builds the seed database: CREATE DATABASE, then the schema script, through
# isql-fb. Called with -DISQL=... -DOUTPUT=... -DSCHEMA=... -DMODULE=...
# -DSYSTEM_DIR=... (the installed Firebird 3 folder).
get_filename_component(outdir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${outdir}")
# isql-fb refuses to create over an existing file; build aside, then rename.
set(partial "${OUTPUT}.partial")
file(REMOVE "${partial}")
file(READ "${SCHEMA}" schema)
set(script "${OUTPUT}.sql")
file(WRITE "${script}"
    "SET SQL DIALECT 3;\n"
    "CREATE DATABASE '${partial}' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
    "${schema}")
# A lock table of its own: the machine's shared one in /tmp/firebird can be
# held by any program that uses embedded Firebird, and the build would wait.
set(lock "${OUTPUT}.lock")
file(REMOVE_RECURSE "${lock}")
file(MAKE_DIRECTORY "${lock}")
set(ENV{FIREBIRD_LOCK} "${lock}")
# Declaring the full-text procedures loads their module: isql-fb runs in a
# runtime of its own whose UDR folder holds the module built.
set(runtime "${OUTPUT}.runtime")
file(REMOVE_RECURSE "${runtime}")
file(MAKE_DIRECTORY "${runtime}/udr")
file(GLOB entries RELATIVE "${SYSTEM_DIR}" "${SYSTEM_DIR}/*")
foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL "plugins.conf")
        file(CREATE_LINK "${SYSTEM_DIR}/${entry}" "${runtime}/${entry}" SYMBOLIC)
    endif()
endforeach()
file(WRITE "${runtime}/plugins.conf"
    "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\n"
    "Config = UDR_config {\n\tpath = $(root)/udr\n}\n")
get_filename_component(moduleName "${MODULE}" NAME)
file(COPY_FILE "${MODULE}" "${runtime}/udr/${moduleName}")
set(ENV{FIREBIRD} "${runtime}")
execute_process(COMMAND "${ISQL}" -q -b -i "${script}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE "${script}")
file(REMOVE_RECURSE "${lock}")
# The links go one by one first: nothing may reach into the system folder.
foreach(entry IN LISTS entries)
    file(REMOVE "${runtime}/${entry}")
endforeach()
file(REMOVE "${runtime}/udr/${moduleName}")
file(REMOVE_RECURSE "${runtime}")
if(NOT result EQUAL 0 OR NOT EXISTS "${partial}")
    file(REMOVE "${partial}")
    message(FATAL_ERROR "isql-fb could not create the seed database: ${out}${err}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
