# zunt_type_library(<target> <description>)
#
# Generates, from a type library's description (platform/com/tlbgen/TypeLibDescription.h), the
# header of its GUIDs and DISPIDs and the source that embeds it as TYPELIB resource 1, and adds
# both to the target. The header is <folder of the description>/<Name>.h under the build tree,
# included as <that/folder/Name.h>; whichever module links the target carries the library.
function(zunt_type_library target description)
    get_filename_component(description "${description}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${description}" NAME_WE)
    get_filename_component(folder "${description}" DIRECTORY)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
    set(header "${CMAKE_BINARY_DIR}/${folder}/${stem}.h")
    set(source "${CMAKE_BINARY_DIR}/${folder}/${stem}.cpp")
    add_custom_command(OUTPUT "${header}" "${source}"
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:zunt-tlbgen> "${description}" "${header}" "${source}"
        DEPENDS zunt-tlbgen "${description}"
        COMMENT "Generating the type library ${stem}"
        VERBATIM)
    target_sources(${target} PRIVATE "${header}" "${source}")
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR})
endfunction()
