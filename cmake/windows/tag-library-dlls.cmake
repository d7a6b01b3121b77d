# Run right after project() by the windows preset (CMAKE_PROJECT_INCLUDE): the DLLs of exiv2 and
# TagLib, which script/windows-deps builds into TORVANE_MEDIA_WINDOWS, are offered beside Qt's,
# to the program folder that install-dlls.cmake fills and to the tests' DLL folder on WINEPATH.
# Kept out of src/ and tests/, whose lists name Qt's folder and the compiler's.
if(NOT TORVANE_MEDIA_WINDOWS)
    message(FATAL_ERROR "TORVANE_MEDIA_WINDOWS names no prefix: script/windows-build sets it")
endif()
set(media_dlls ${TORVANE_MEDIA_WINDOWS}/bin)
file(GLOB dlls ${media_dlls}/*.dll)
if(NOT dlls)
    message(FATAL_ERROR "No DLLs in ${media_dlls}")
endif()

# The install rules of this folder run before those of its subfolders, src/app's among them.
install(CODE "set(TORVANE_MORE_DLL_FOLDERS \"${media_dlls}\")")

# The folder that tests/CMakeLists.txt puts Qt's DLLs in and the tests' WINEPATH names.
set(wine_dlls ${PROJECT_BINARY_DIR}/wine-dlls)
file(MAKE_DIRECTORY ${wine_dlls})
foreach(dll IN LISTS dlls)
    get_filename_component(name ${dll} NAME)
    file(CREATE_LINK ${dll} ${wine_dlls}/${name} COPY_ON_ERROR SYMBOLIC)
endforeach()
