# One helper per kind of target: shared libraries, programs and tests.

# CI builds with warnings as errors (scripts/build.sh turns this on when CI=true).
option(NORVA_WERROR "Treat compiler warnings as errors" OFF)

# The one warning set of the project, for every target it compiles.
function(project_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
        $<$<BOOL:${NORVA_WERROR}>:-Werror>)
endfunction()

# The Qt and standard headers that most sources include; parsing them once per
# target instead of once per source halves the cold build of a library.
set(PROJECT_PRECOMPILED_HEADERS
    <memory> <functional> <string> <vector>
    <QByteArray> <QCoreApplication> <QCryptographicHash> <QDateTime> <QDir>
    <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QList> <QMap> <QMutex> <QObject> <QPointer> <QProcess>
    <QRegularExpression> <QSettings> <QSqlDatabase> <QSqlError> <QSqlQuery>
    <QSqlRecord> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer>
    <QUrl> <QUuid> <QVariant>)

# add_project_library(<name> EXPORT_DEFINE <macro> SOURCES ... [LIBS ...] [PUBLIC_LIBS ...])
function(add_project_library name)
    cmake_parse_arguments(ARG "" "EXPORT_DEFINE" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    qt_add_library(${name} SHARED ${ARG_SOURCES})
    target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_DEFINE})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} PUBLIC ${ARG_PUBLIC_LIBS})
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    target_precompile_headers(${name} PRIVATE ${PROJECT_PRECOMPILED_HEADERS})
    project_warnings(${name})
endfunction()

# add_wing_library(<name> <folder> [LIBS ...]): the static library of one wing of
# a program, its headers named from the program's folder, linking LIBS publicly.
function(add_wing_library name folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "LIBS")
    qt_add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${folder})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${PROJECT_PRECOMPILED_HEADERS})
    project_warnings(${name})
endfunction()

# add_project_program(<name> SOURCES ... [LIBS ...])
function(add_project_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    qt_add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        SABLONET_VERSION="${PROJECT_VERSION}"
        SABLONET_RELEASE_DATE="${SABLONET_RELEASE_DATE}")
    project_warnings(${name})
endfunction()

# One precompiled header of Qt and standard headers, made once and reused by every
# test. A test may define more macros than were defined when it was made (its data
# folder, QtTest's paths), never fewer or other values; hence no QtTest header in it,
# whose main function depends on the Qt modules a test links.
function(add_test_precompiled_header)
    add_library(test-pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/testpch.cpp)
    target_link_libraries(test-pch PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Sql)
    target_precompile_headers(test-pch PRIVATE ${PROJECT_PRECOMPILED_HEADERS}
        <QImage> <QGuiApplication> <QTcpServer> <QTcpSocket> <QNetworkProxy>)
    project_warnings(test-pch)
endfunction()

# add_project_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [TIMEOUT s]
#                  [COST n] [DATA] [WEB_ENGINE])
# A QtTest executable registered with CTest; tests run headless. DATA defines
# TESTDATA_DIR, the data/ folder beside the test's sources: an absolute path of
# this checkout, so only the tests that read it get it, and the compiler cache
# serves the others' objects to every checkout. COST is the test's usual run
# time in seconds, so that ctest starts the long tests first. WEB_ENGINE marks a
# test that destroys Qt WebEngine pages, itself or in a program it starts (which
# takes the test's environment): under the sanitizers ASan's new/delete
# size check is off for it alone, as Qt WebEngine's own ~WebContentsAdapter
# deletes an object through a type of another size.
function(add_project_test name)
    cmake_parse_arguments(ARG "WEB_ENGINE;DATA" "TIMEOUT;COST" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    qt_add_executable(${name} ${ARG_SOURCES})
    # A test is never deployed: no scan of its QML imports for a deployment
    # script, which took two seconds of each test's build.
    set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF WIN32_EXECUTABLE OFF
        QT_QML_MODULE_NO_IMPORT_SCAN ON)
    # The modules of the shared precompiled header, so its macros are defined alike.
    target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Core Qt6::Gui Qt6::Network Qt6::Sql
                                          ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM test-pch)
    # A test of sources alone includes its moc output in them, which leaves the
    # generated moc compilation empty: loading the precompiled header would take
    # a quarter of a second of its ~20 ms.
    set(headers ${ARG_SOURCES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    if(NOT headers)
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(ARG_DATA)
        target_compile_definitions(${name} PRIVATE
            TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
    endif()
    project_warnings(${name})
    # All of a failing test's messages, not the first 2,000 only.
    add_test(NAME ${name} COMMAND ${name} -maxwarnings 0)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(NORVA_SANITIZE)
        # Sanitized Debug code runs a few times slower.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    # Embedded Firebird keeps one lock table for the machine in /tmp/firebird:
    # a test stopped there (its crash handler's debugger attached, a kill -STOP)
    # held every other test's database open, in this checkout and in any other.
    # A lock folder of its own per test, which the programs it starts inherit.
    # Firebird makes the folder, in a parent that must exist.
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-firebird-lock")
    set(firebird_lock "${CMAKE_BINARY_DIR}/test-firebird-lock/${name}")
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;FIREBIRD_LOCK=${firebird_lock};${ARG_ENVIRONMENT}")
    if(ARG_COST)
        set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
    if(NORVA_SANITIZE AND ARG_WEB_ENGINE)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
            "ASAN_OPTIONS=path_list_append:new_delete_type_mismatch=0")
    endif()
endfunction()
