# qm_copy_header_tree(OUT_VAR SOURCE_DIR MARKER) copies a header-only tree of
# the system packages (SOURCE_DIR, which must hold MARKER) into the build
# tree and sets OUT_VAR to the include directory above the copy, so that a
# cross build sees those headers without the rest of the system include tree.
function(qm_copy_header_tree out_var source marker)
	if(NOT EXISTS "${source}/${marker}")
		message(FATAL_ERROR "${marker} not found in ${source}")
	endif()
	get_filename_component(name "${source}" NAME)
	set(include "${CMAKE_BINARY_DIR}/${name}_include")
	file(COPY "${source}" DESTINATION "${include}")
	set(${out_var} "${include}" PARENT_SCOPE)
endfunction()
