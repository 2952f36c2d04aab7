# QML documents and scripts of a shared library compiled ahead of time.
#
# Qt 6.4's qt_add_qml_module cannot put a shared library's files at the
# resource root, and a library ":/qmldir" would hide the programs' own, so
# qmlcachegen runs here directly, one document at a time as Qt's macros run it.
# The compiled units land in the target's unit table, from which the library's
# unit-cache hook (lib/qmlunitregistry.cpp) answers the QML engine.

# The namespace qmlcachegen gives the compiled unit of an ASCII resource path:
# "/rules/View.qml" -> "_rules_View_qml", "/a-b.js" -> "_0x5f__a_0x2d_b_js".
function(_norva_qml_unit_symbol path out_var)
    string(REGEX MATCH "^(.*)/([^/]*)$" unused "${path}")
    set(folder "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(folder STREQUAL "")
        set(folder "/")
    endif()
    string(REGEX MATCH "^([^.]*)\\.?(.*)$" unused "${name}")
    string(REPLACE "/" "_" folder "${folder}")
    set(plain "${folder}_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
    # A leading "_" before "_" or a capital is reserved in C++: written as 0x5f.
    set(symbol "")
    if(plain MATCHES "^_[_A-Z]")
        set(symbol "_0x5f_")
        string(SUBSTRING "${plain}" 1 -1 plain)
    endif()
    string(LENGTH "${plain}" length)
    math(EXPR last "${length} - 1")
    foreach(index RANGE ${last})
        string(SUBSTRING "${plain}" ${index} 1 character)
        if(character MATCHES "[0-9A-Za-z_]")
            string(APPEND symbol "${character}")
        else()
            string(HEX "${character}" code)
            string(APPEND symbol "_0x${code}_")
        endif()
    endforeach()
    set(${out_var} "${symbol}" PARENT_SCOPE)
endfunction()

# norva_qml_unit_table(<target>)
# Writes the target's table of compiled units, qmlunits.inc in its binary
# folder: one NORVA_QML_UNIT(<symbol>, "<resource path>") line a unit, in the
# order the documents were added.
function(norva_qml_unit_table target)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(units "$<TARGET_PROPERTY:${target},NORVA_QML_UNITS>")
    file(GENERATE OUTPUT "${binary_dir}/qmlunits.inc"
        CONTENT "$<$<BOOL:${units}>:$<JOIN:${units},\n>\n>")
    target_include_directories(${target} PRIVATE "${binary_dir}")
endfunction()

# norva_add_compiled_qml(<target> <resource name> PREFIX <prefix> [BASE <folder>]
#                        FILES <file>...)
# Puts the files into the target's resources as qt_add_resources does, the
# sources included, and compiles each .qml and .js file among them into a unit
# of the target's table under its resource path. A file whose source property
# NORVA_QML_SOURCE_ONLY is set stays source-only.
function(norva_add_compiled_qml target resource)
    cmake_parse_arguments(ARG "" "PREFIX;BASE" "FILES" ${ARGN})
    set(base_args)
    set(base "${CMAKE_CURRENT_SOURCE_DIR}")
    if(ARG_BASE)
        set(base_args BASE ${ARG_BASE})
        get_filename_component(base "${ARG_BASE}" ABSOLUTE)
    endif()
    qt_add_resources(${target} ${resource} PREFIX ${ARG_PREFIX} ${base_args} FILES ${ARG_FILES})
    get_target_property(qrc_files ${target} _qt_generated_qrc_files)
    list(GET qrc_files -1 qrc_file)
    set(qml_import_dir "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")
    set(outputs)
    foreach(file IN LISTS ARG_FILES)
        get_source_file_property(source_only ${file} NORVA_QML_SOURCE_ONLY)
        if(NOT file MATCHES "\\.(qml|js)$" OR source_only)
            continue()
        endif()
        get_filename_component(source "${file}" ABSOLUTE)
        file(RELATIVE_PATH alias "${base}" "${source}")
        string(REGEX REPLACE "/+" "/" path "/${ARG_PREFIX}/${alias}")
        _norva_qml_unit_symbol("${path}" symbol)
        set(output "${CMAKE_CURRENT_BINARY_DIR}/.qmlcache/${symbol}.cpp")
        # The resource file lets the compiler see the documents beside this one.
        add_custom_command(OUTPUT "${output}"
            COMMAND Qt6::qmlcachegen --bare -I "${qml_import_dir}" --resource "${qrc_file}"
                    --resource-path "${path}" -o "${output}" "${source}"
            DEPENDS Qt6::qmlcachegen "${source}" "${qrc_file}"
            COMMENT "Compiling ${path} ahead of time"
            VERBATIM)
        list(APPEND outputs "${output}")
        set_property(TARGET ${target} APPEND PROPERTY NORVA_QML_UNITS
            "NORVA_QML_UNIT(${symbol}, \"${path}\")")
    endforeach()
    if(NOT outputs)
        return()
    endif()
    target_sources(${target} PRIVATE ${outputs})
    # Generated code: neither our precompiled header nor our warnings.
    set_source_files_properties(${outputs} TARGET_DIRECTORY ${target} PROPERTIES
        GENERATED TRUE SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -w)
    # The target may lie in another folder, whose build needs this folder's commands.
    add_custom_target(${target}_${resource}_qmlcache DEPENDS ${outputs})
    add_dependencies(${target} ${target}_${resource}_qmlcache)
endfunction()

# The resource paths in the resource files (.qrc) of a target's qt_add_resources calls.
function(_norva_resource_paths target out_var)
    set(paths)
    get_target_property(qrc_files ${target} _qt_generated_qrc_files)
    if(NOT qrc_files)
        set(${out_var} "" PARENT_SCOPE)
        return()
    endif()
    foreach(qrc IN LISTS qrc_files)
        file(READ "${qrc}" content)
        string(REPLACE "<qresource" ";" blocks "${content}")
        foreach(block IN LISTS blocks)
            if(NOT block MATCHES "prefix=\"([^\"]*)\"")
                continue()
            endif()
            set(prefix "${CMAKE_MATCH_1}")
            string(REGEX MATCHALL "alias=\"[^\"]*\"" aliases "${block}")
            foreach(alias IN LISTS aliases)
                string(REGEX REPLACE "^alias=\"(.*)\"$" "\\1" alias "${alias}")
                string(REGEX REPLACE "/+" "/" path "/${prefix}/${alias}")
                list(APPEND paths "${path}")
            endforeach()
        endforeach()
    endforeach()
    set(${out_var} "${paths}" PARENT_SCOPE)
endfunction()

# The targets of a source folder and of the folders below it.
function(_norva_folder_targets folder out_var)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        _norva_folder_targets("${subfolder}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${out_var} "${targets}" PARENT_SCOPE)
endfunction()

# Is the folder one of the folders or below one?
function(_norva_folder_within folder out_var)
    set(within FALSE)
    foreach(top IN LISTS ARGN)
        string(FIND "${folder}/" "${top}/" at)
        if(at EQUAL 0)
            set(within TRUE)
        endif()
    endforeach()
    set(${out_var} ${within} PARENT_SCOPE)
endfunction()

function(_norva_check_root_resources library)
    _norva_resource_paths(${library} library_paths)
    # Folders the build does not configure (the fuzz build's programs) hold
    # none of these targets.
    _norva_folder_targets("${CMAKE_SOURCE_DIR}" targets)
    set(clashes)
    foreach(target IN LISTS targets)
        get_target_property(target_folder ${target} SOURCE_DIR)
        _norva_folder_within("${target_folder}" checked ${ARGN})
        if(NOT checked OR target STREQUAL library)
            continue()
        endif()
        _norva_resource_paths(${target} target_paths)
        foreach(path IN LISTS target_paths)
            if(path IN_LIST library_paths)
                list(APPEND clashes "${path} (${target})")
            endif()
        endforeach()
    endforeach()
    if(clashes)
        list(JOIN clashes "\n  " text)
        message(FATAL_ERROR "Resource paths of ${library} also in a program's resources, "
                            "where one would hide the other:\n  ${text}")
    endif()
endfunction()

# norva_check_root_resources(<library> <source folder>...)
# Once the whole project is configured, fails the configuration, and with it
# the build, when a resource path of the library is also in the resources of
# a target of one of the folders: Qt would serve one of the two files for both.
function(norva_check_root_resources library)
    cmake_language(EVAL CODE "
        cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\"
            CALL _norva_check_root_resources ${library} ${ARGN})")
endfunction()
