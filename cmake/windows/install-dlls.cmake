# Run by `cmake --install` after the programs and plugins of the Windows program folder: copies
# into the folder every DLL that its programs and plugins import, and the DLLs those import in
# turn, from TORVANE_DLL_FOLDERS. Windows's own DLLs are left out: those of TORVANE_SYSTEM_DLLS
# (Wine's copies of them) and the API sets (api-ms-*, ext-ms-*), which Windows resolves by name
# without a file. An import that is neither is an error, so nothing missing goes unnoticed.
# CMake's own dependency sets cannot serve here: they look names up in lower case, and on a Linux
# host "qt6core.dll" does not find Qt6Core.dll.
# Needs: TORVANE_DLL_FOLDERS, TORVANE_SYSTEM_DLLS, CMAKE_OBJDUMP; with --strip, CMAKE_STRIP.
cmake_policy(VERSION 3.22)

set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# Windows finds DLLs whatever their letter case: every name is compared in lower case.
set(offered_names "")
set(offered_paths "")
foreach(dir IN LISTS TORVANE_DLL_FOLDERS)
    file(GLOB dlls "${dir}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" name)
        if(NOT name IN_LIST offered_names)
            list(APPEND offered_names "${name}")
            list(APPEND offered_paths "${dll}")
        endif()
    endforeach()
endforeach()
file(GLOB system_dlls RELATIVE "${TORVANE_SYSTEM_DLLS}" "${TORVANE_SYSTEM_DLLS}/*.dll")
if(NOT system_dlls)
    message(FATAL_ERROR "No Windows DLLs in ${TORVANE_SYSTEM_DLLS} to tell Windows's own imports by")
endif()
string(TOLOWER "${system_dlls}" system_dlls)

file(GLOB_RECURSE pending "${folder}/*.exe" "${folder}/*.dll")
set(present "")
foreach(file IN LISTS pending)
    get_filename_component(name "${file}" NAME)
    string(TOLOWER "${name}" name)
    list(APPEND present "${name}")
endforeach()

while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers
                    RESULT_VARIABLE read)
    if(NOT read EQUAL 0)
        message(FATAL_ERROR "${CMAKE_OBJDUMP} cannot read ${file}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" import "${import}")
        string(STRIP "${import}" import)
        string(TOLOWER "${import}" name)
        if(name IN_LIST present OR name IN_LIST system_dlls OR name MATCHES "^(api|ext)-ms-")
            continue()
        endif()
        list(FIND offered_names "${name}" index)
        if(index EQUAL -1)
            message(FATAL_ERROR "${file} imports ${import}, which is neither in "
                                "${TORVANE_DLL_FOLDERS} nor one of Windows's own DLLs")
        endif()
        list(GET offered_paths ${index} dll)
        file(INSTALL DESTINATION "${folder}" TYPE SHARED_LIBRARY FILES "${dll}")
        get_filename_component(copied "${dll}" NAME)
        list(APPEND present "${name}")
        list(APPEND pending "${folder}/${copied}")
    endforeach()
endwhile()

# install(TARGETS) strips the programs; the DLLs and Qt's plugins come with their symbols.
if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE dlls "${folder}/*.dll")
    foreach(dll IN LISTS dlls)
        execute_process(COMMAND "${CMAKE_STRIP}" "${dll}" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR "${CMAKE_STRIP} failed on ${dll}")
        endif()
    endforeach()
endif()
