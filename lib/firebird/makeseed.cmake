# Builds the seed database: CREATE DATABASE, then the schema script, through
# isql-fb. Called with -DISQL=... -DOUTPUT=... -DSCHEMA=...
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
execute_process(COMMAND "${ISQL}" -q -b -i "${script}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE "${script}")
file(REMOVE_RECURSE "${lock}")
if(NOT result EQUAL 0 OR NOT EXISTS "${partial}")
    file(REMOVE "${partial}")
    message(FATAL_ERROR "isql-fb could not create the seed database: ${out}${err}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
